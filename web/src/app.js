// The page of the browser edition: the open files, a view of the selected
// one (a model's statistics, a track's placements and start block), a form
// per program and a command line. Every run goes through runner.js.
import builtPrograms from 'zotools-programs';
import fileKinds from 'zotools-file-kinds';
import { compiledModule, runProgram, splitWords } from './runner.js';
import { kForms } from './forms.js';

const $ = (id) => document.getElementById(id);
const utf8 = new TextDecoder('utf-8');
const text = (bytes) => utf8.decode(bytes);

// The programs of this build, in the order of the forms; one without a form
// of its own gets a field for all its arguments.
const kPrograms = [
  ...Object.keys(kForms).filter((program) => builtPrograms.includes(program)),
  ...builtPrograms.filter((program) => !kForms[program]).sort(),
];
for (const program of kPrograms) {
  kForms[program] ??= { title: program, fields: [{ label: 'arguments', words: true }] };
}
const hasLayout = kPrograms.includes('zolayout');
const hasExport = kPrograms.includes('zoexport');

// The extensions of each family of the library's register of file kinds.
const extensionsOf = (family) => Object.keys(fileKinds).filter((ext) => fileKinds[ext] === family);
const kModelKinds = extensionsOf('model');
const kTrackKinds = extensionsOf('track');
const kImageKinds = extensionsOf('image');
// glTF models, for zoimport, and the buffers a .gltf names beside it.
const kGltfKinds = extensionsOf('gltf');

// name -> { bytes, previous }: `previous` holds the bytes before the last
// change, or kCreated for a file that a run made.
const files = new Map();
const kCreated = Symbol('created');
let selected = null;

function kindOf(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

function formatSize(size) {
  if (size < 1024) return `${size} bytes`;
  if (size < 1024 * 1024) return `${size} bytes (${(size / 1024).toFixed(1)} kB)`;
  return `${size} bytes (${(size / 1024 / 1024).toFixed(1)} MB)`;
}

function showMessage(message) {
  $('message').textContent = message;
}

// The files a program sees: every open file, as in one folder.
function programFiles() {
  const given = new Map();
  for (const [name, file] of files) given.set(name, file.bytes);
  return given;
}

// The sheet images dropped with a model, as the pattern that zolayout and
// zoexport take: an image named for its sheet's letter, cara.bmp or
// carA.bmp, gives car%c.bmp or car%C.bmp. Null when no image fits.
function sheetImagePattern() {
  for (const name of files.keys()) {
    if (!kImageKinds.includes(kindOf(name))) continue;
    const dot = name.lastIndexOf('.');
    const letter = name[dot - 1];
    if (!letter || !/[a-jA-J]/.test(letter)) continue;
    const code = letter === letter.toUpperCase() ? '%C' : '%c';
    return name.slice(0, dot - 1).replace(/%/g, '%%') + code + name.slice(dot);
  }
  return null;
}

function download(name) {
  const blob = new Blob([files.get(name).bytes], { type: 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function button(label, title, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = label;
  element.title = title;
  element.setAttribute('aria-label', title);
  element.addEventListener('click', (event) => {
    event.stopPropagation();
    action();
  });
  return element;
}

function renderFiles() {
  const list = $('files');
  list.replaceChildren();
  for (const [name, file] of files) {
    const item = document.createElement('li');
    item.tabIndex = 0;
    item.dataset.name = name;
    item.setAttribute('role', 'button');
    item.setAttribute('aria-pressed', String(name === selected));
    if (name === selected) item.classList.add('selected');
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = formatSize(file.bytes.length);
    item.append(label, size);
    item.append(button('Download', `Download ${name}`, () => download(name)));
    if (file.previous) {
      item.append(button('Undo', `Undo the last change of ${name}`, () => undo(name)));
    }
    item.append(button('Close', `Close ${name}`, () => closeFile(name)));
    item.addEventListener('click', () => select(name));
    item.addEventListener('keydown', (event) => {
      if ((event.key === 'Enter' || event.key === ' ') && event.target === item) {
        event.preventDefault();
        select(name);
      }
    });
    list.append(item);
  }
  refreshFileFields();
}

function undo(name) {
  const file = files.get(name);
  if (!file || !file.previous) return;
  if (file.previous === kCreated) {
    closeFile(name);
    return;
  }
  file.bytes = file.previous;
  file.previous = null;
  renderFiles();
  if (name === selected) showView();
}

function closeFile(name) {
  files.delete(name);
  if (selected === name) selected = files.size ? files.keys().next().value : null;
  renderFiles();
  showView();
}

function select(name) {
  selected = name;
  renderFiles();
  showView();
  const item = [...$('files').children].find((element) => element.dataset.name === name);
  if (item) item.focus();
}

// Takes what a run created or changed into the open files, keeping the
// bytes before as the one step of undo.
function takeChanges(changed) {
  for (const [name, bytes] of changed) {
    const file = files.get(name);
    if (file) {
      file.previous = file.bytes;
      file.bytes = bytes;
    } else {
      files.set(name, { bytes, previous: kCreated });
    }
  }
  renderFiles();
  if (changed.has(selected) || !selected) showView();
}

async function openFiles(list) {
  const refused = [];
  let last = null;
  for (const file of list) {
    const kind = kindOf(file.name);
    if (![...kModelKinds, ...kTrackKinds, ...kImageKinds, ...kGltfKinds].includes(kind)) {
      refused.push(file.name);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    files.set(file.name, { bytes, previous: null });
    if (!kImageKinds.includes(kind)) last = file.name;
  }
  showMessage(refused.length
    ? `Not opened, not a file kind of the suite (.prm, .i-p, .fin, .pan, .fan), a sheet image nor a glTF model: ${refused.join(', ')}`
    : '');
  if (last) selected = last;
  renderFiles();
  showView();
}

// ---- The view of the selected file ----

let viewSerial = 0;

function showOnly(id) {
  for (const part of ['view-empty', 'model-view', 'track-view', 'other-view']) {
    $(part).classList.toggle('hidden', part !== id);
  }
}

function setOutput(id, bytes) {
  const element = $(id);
  element.textContent = text(bytes);
  element.classList.toggle('hidden', bytes.length === 0 && element.classList.contains('stderr'));
}

async function showView() {
  const serial = ++viewSerial;
  if (!selected || !files.has(selected)) {
    showOnly('view-empty');
    return;
  }
  const name = selected;
  const kind = kindOf(name);
  if (kModelKinds.includes(kind)) {
    showOnly('model-view');
    const report = await runProgram('zocount', [name], programFiles());
    if (serial !== viewSerial) return;
    setOutput('stats', report.stdout);
    setOutput('stats-error', report.stderr);
    if (report.status !== 0) {
      $('stats').textContent += `\nzocount could not read ${name} (exit status ${report.status}).`;
    }
    previewSpecs();
    if (hasExport) show3d(name, serial);
  } else if (kind === 'fin') {
    showOnly('track-view');
    const dump = await runProgram('zostart', [name], programFiles());
    if (serial !== viewSerial) return;
    const output = text(dump.stdout);
    const start = output.indexOf('-----------------\nStartpos instance:\n');
    $('listing').textContent = start < 0 ? output : output.slice(0, start);
    $('start-block').textContent = start < 0 ? '(no startpos instance in this file)' : output.slice(start);
    $('copy-start').disabled = start < 0;
    setOutput('track-error', dump.stderr);
    if (dump.status !== 0) $('listing').textContent += `\nzostart ended with exit status ${dump.status}.`;
  } else {
    showOnly('other-view');
    $('other-text').textContent = kTrackKinds.includes(kind)
      ? `${name}: a track file; move its contents with zoshift.`
      : kGltfKinds.includes(kind)
        ? `${name}: a glTF model or its buffer; read it into a model with zoimport.`
        : `${name}: a sheet image, shown on the model in the layout and the 3-D view.`;
  }
}

// The 3-D view: zoexport's .glb of the model (with the sheet images, when
// they are open), shown by three.js. Made when a model is first shown.
let modelView = null;
const kPreviewGlb = 'zotools-preview.glb';
const kPreviewSvg = 'zotools-preview.svg';

async function show3d(name, serial) {
  $('view3d-part').classList.remove('hidden');
  const pattern = sheetImagePattern();
  const run = await runProgram('zoexport', [name, kPreviewGlb, ...(pattern ? [pattern] : [])], programFiles());
  if (serial !== viewSerial) return;
  const glb = run.changed.get(kPreviewGlb);
  // zoexport's own words when it did not simply succeed: its warnings (a
  // sheet image it could not read), its errors, the system's reports.
  const output = text(run.stdout);
  const messages = run.status === 0 && !output.includes('Warning') && !run.stderr.length
    ? '' : output + text(run.stderr);
  $('view3d-error').textContent = messages;
  $('view3d-error').classList.toggle('hidden', !messages);
  if (!glb || run.status !== 0) {
    $('view3d').classList.add('hidden');
    return;
  }
  $('view3d').classList.remove('hidden');
  try {
    const { ModelView } = await import('./viewer.js');
    modelView ??= new ModelView($('view3d'));
    await modelView.show(glb);
    if (serial === viewSerial) $('view3d').dataset.shown = name;
  } catch (error) {
    $('view3d-error').textContent = `The 3-D view cannot be shown: ${error.message}`;
    $('view3d-error').classList.remove('hidden');
  }
}

// Puts zolayout's picture into the page (it is the suite's own SVG, parsed
// as such: no script in it runs).
function showLayout(svgBytes) {
  const parsed = new DOMParser().parseFromString(text(svgBytes), 'image/svg+xml');
  const svg = parsed.documentElement;
  if (svg.nodeName !== 'svg') return;
  for (const script of svg.querySelectorAll('script')) script.remove();
  $('layout').replaceChildren(document.importNode(svg, true));
}

// The zoskin box: every change of the specifications remaps a copy of the
// selected model, never the file itself, until "Apply". With zolayout the
// layout preview follows the specifications, with their messages.
let previewSerial = 0;

async function previewLayout(name, specs, serial) {
  const pattern = sheetImagePattern();
  const args = [name, kPreviewSvg, ...specs, ...(pattern ? ['--sheet-images', pattern] : [])];
  const run = await runProgram('zolayout', args, programFiles());
  if (serial !== previewSerial) return;
  $('layout-part').classList.remove('hidden');
  const svg = run.changed.get(kPreviewSvg);
  if (svg && run.status === 0) showLayout(svg);
  else $('layout').replaceChildren();
  $('spec-out').textContent = text(run.stdout);
  setOutput('spec-err', run.stderr);
  $('spec-apply').disabled = run.status !== 0 || !specs.length;
}

function specWords() {
  return $('specs').value.split('\n').map((line) => line.trim()).filter((line) => line.length);
}

async function previewSpecs() {
  const serial = ++previewSerial;
  const name = selected;
  if (!name || !kModelKinds.includes(kindOf(name))) return;
  const specs = specWords();
  if (hasLayout) {
    await previewLayout(name, specs, serial);
    return;
  }
  if (!specs.length) {
    $('spec-out').textContent = '(no specification)';
    setOutput('spec-err', new Uint8Array());
    $('spec-apply').disabled = true;
    return;
  }
  const run = await runProgram('zoskin', [name, ...specs], programFiles());
  if (serial !== previewSerial) return;
  let preview = text(run.stdout);
  if (run.status === 0 && run.changed.has(name)) {
    const remapped = programFiles();
    remapped.set(name, run.changed.get(name));
    const report = await runProgram('zocount', [name], remapped);
    if (serial !== previewSerial) return;
    preview += `\nAfter the remap:\n${text(report.stdout)}`;
  }
  $('spec-out').textContent = preview;
  setOutput('spec-err', run.stderr);
  $('spec-apply').disabled = run.status !== 0;
}

async function applySpecs() {
  const specs = specWords();
  if (!selected || !specs.length) return;
  await runAndShow('zoskin', [selected, ...specs]);
}

async function copyStartBlock() {
  const block = $('start-block').textContent;
  try {
    await navigator.clipboard.writeText(block);
  } catch {
    const range = document.createRange();
    range.selectNodeContents($('start-block'));
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    document.execCommand('copy');
  }
  $('copied').textContent = 'Copied.';
  setTimeout(() => { $('copied').textContent = ''; }, 2000);
}

// ---- Running a program ----

function quote(word) {
  return /^[A-Za-z0-9_.,:=+\-/@%]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

async function runAndShow(program, args) {
  const started = performance.now();
  const run = await runProgram(program, args, programFiles());
  const elapsed = performance.now() - started;
  $('result').classList.remove('hidden');
  $('status').textContent = run.stopped ? `none: the program was stopped (${run.stopped})` : String(run.status);
  $('status').classList.toggle('failed', run.status !== 0);
  $('stdout').textContent = text(run.stdout);
  $('stderr').textContent = text(run.stderr);
  $('changed').textContent = run.changed.size
    ? `Changed or new: ${[...run.changed.keys()].join(', ')} (download from the list of files; Undo gives back the bytes before).`
    : 'No file changed.';
  takeChanges(run.changed);
  // For the browser tests and the benchmark: the last run, its bytes and time.
  window.zotoolsLastRun = { program, args, elapsed, ...run };
  document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
  return run;
}

async function runCommandLine() {
  let words;
  try {
    words = splitWords($('command').value);
  } catch (error) {
    showMessage(`Command line: ${error.message}.`);
    return;
  }
  if (!words.length) return;
  const [program, ...args] = words;
  if (!kPrograms.includes(program)) {
    showMessage(`${program}: no such program; the programs are ${kPrograms.join(', ')}.`);
    return;
  }
  showMessage('');
  await runAndShow(program, args);
}

// ---- The form of each program ----

const usageCache = new Map();

function fileOptions(select, kinds) {
  const keep = select.value;
  select.replaceChildren();
  for (const name of files.keys()) {
    if (kImageKinds.includes(kindOf(name))) continue;
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    if (!kinds.includes(kindOf(name))) option.textContent += ' (other kind)';
    select.append(option);
  }
  if ([...select.options].some((option) => option.value === keep)) select.value = keep;
  else if (selected && files.has(selected) && !kImageKinds.includes(kindOf(selected))) select.value = selected;
}

function refreshFileFields() {
  for (const select of $('fields').querySelectorAll('select[data-kinds]')) {
    fileOptions(select, select.dataset.kinds.split(','));
  }
}

async function showForm() {
  const program = $('program').value;
  const fields = $('fields');
  fields.replaceChildren();
  kForms[program].fields.forEach((field, index) => {
    const label = document.createElement('label');
    label.textContent = field.label;
    let input;
    if (field.kinds) {
      input = document.createElement('select');
      input.dataset.kinds = field.kinds.join(',');
      fileOptions(input, field.kinds);
    } else if (field.choices) {
      input = document.createElement('select');
      for (const choice of field.choices) {
        const option = document.createElement('option');
        option.value = choice;
        option.textContent = choice;
        input.append(option);
      }
    } else {
      input = document.createElement('input');
      input.placeholder = field.placeholder ?? '';
    }
    input.name = `field${index}`;
    label.append(input);
    fields.append(label);
  });
  if (!usageCache.has(program)) {
    const help = kForms[program].help ?? text((await runProgram(program, [], new Map())).stdout);
    usageCache.set(program, help);
  }
  if ($('program').value === program) $('help').textContent = usageCache.get(program);
}

function formArguments() {
  const program = $('program').value;
  const args = [];
  kForms[program].fields.forEach((field, index) => {
    const value = $('fields').querySelector(`[name=field${index}]`).value;
    if (field.words) args.push(...value.split(/\s+/).filter((word) => word.length));
    else if (value !== '' && field.option) args.push(field.option, value);
    else if (value !== '' || !field.optional) args.push(value);
  });
  return args;
}

async function runForm() {
  const program = $('program').value;
  const args = formArguments();
  $('command').value = [program, ...args].map(quote).join(' ');
  showMessage('');
  await runAndShow(program, args);
}

// ---- Start ----

function setUp() {
  window.zotoolsPrograms = kPrograms;
  for (const program of kPrograms) {
    const option = document.createElement('option');
    option.value = program;
    option.textContent = `${program} - ${kForms[program].title}`;
    $('program').append(option);
  }
  $('program').addEventListener('change', showForm);
  $('form').addEventListener('submit', (event) => {
    event.preventDefault();
    runForm();
  });
  $('command-form').addEventListener('submit', (event) => {
    event.preventDefault();
    runCommandLine();
  });
  $('pick').addEventListener('click', () => $('picker').click());
  $('picker').addEventListener('change', () => {
    openFiles([...$('picker').files]);
    $('picker').value = '';
  });
  const drop = document.body;
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop').classList.add('over');
  });
  drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    openFiles([...event.dataTransfer.files]);
  });
  $('specs').addEventListener('input', previewSpecs);
  $('spec-apply').addEventListener('click', applySpecs);
  $('copy-start').addEventListener('click', copyStartBlock);
  showForm();
  renderFiles();
  showView();
  window.zotoolsForms = kForms;
  // Interactive once the module is compiled: every run after that only
  // instantiates it.
  compiledModule().then(() => {
    window.zotoolsReadyAt = performance.now();
    document.body.dataset.ready = 'true';
  }, (error) => showMessage(`The programs could not be loaded in this browser: ${error.message}`));
}

setUp();
