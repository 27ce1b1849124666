// The page of the browser edition: the open files, a view of the selected
// one (a model's statistics, a track's placements and start block), a form
// per program and a command line. Every run goes through runner.js.
import builtPrograms from 'zotools-programs';
import fileKinds from 'zotools-file-kinds';
import { compiledModule, runProgram, splitWords } from './runner.js';
import { kForms } from './forms.js';
import { SpecDrawing } from './draw.js';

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
const hasScene = kPrograms.includes('zoscene');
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

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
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
  downloadBytes(name, files.get(name).bytes);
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

// A name beside `name` that no open file has: box.prm, box-2.prm, box-3.prm...
function freeName(name) {
  const dot = name.lastIndexOf('.');
  const stem = dot < 0 ? name : name.slice(0, dot);
  const extension = dot < 0 ? '' : name.slice(dot);
  for (let number = 2; ; number++) {
    const candidate = `${stem}-${number}${extension}`;
    if (!files.has(candidate)) return candidate;
  }
}

async function openFiles(list) {
  const refused = [];
  const notes = [];
  let last = null;
  for (const file of list) {
    const kind = kindOf(file.name);
    if (![...kModelKinds, ...kTrackKinds, ...kImageKinds, ...kGltfKinds].includes(kind)) {
      refused.push(file.name);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let name = file.name;
    const open = files.get(name);
    if (open && sameBytes(open.bytes, bytes)) {
      notes.push(`${name} is already open with these bytes; it stays as it is.`);
    } else if (open && kImageKinds.includes(kind)) {
      // A sheet image is found by its name and no program changes it: the
      // new picture takes the old one's place.
      open.bytes = bytes;
      notes.push(`${name} was open already: the picture opened now replaces it.`);
    } else if (open) {
      // The open copy may hold changes and their undo: both stay open.
      name = freeName(name);
      files.set(name, { bytes, previous: null });
      notes.push(`${file.name} is open already, with other bytes: the file opened now is ${name}.`);
    } else {
      files.set(name, { bytes, previous: null });
    }
    if (!kImageKinds.includes(kind)) last = name;
  }
  if (refused.length) {
    notes.unshift('Not opened, not a file kind of the suite (.prm, .i-p, .fin, .pan, .fan), a sheet image '
      + `nor a glTF model: ${refused.join(', ')}`);
  }
  showMessage(notes.join(' '));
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
  $('view3d-part').classList.add('hidden');
}

const latin1 = (bytes, from, to) => String.fromCharCode(...bytes.subarray(from, to));
const u16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
const u32 = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

// The JSON of a .gltf file, or null when it is none: glTF's JSON is an
// object whose "asset" names the version.
function gltfJson(bytes) {
  try {
    const json = JSON.parse(text(bytes));
    return json && typeof json === 'object' && json.asset && typeof json.asset.version === 'string' ? json : null;
  } catch {
    return null;
  }
}

// The names of the files that a .gltf file's buffers and images name.
function namedByGltf(json) {
  return [...(json.buffers ?? []), ...(json.images ?? [])]
    .map((item) => (typeof item.uri === 'string' && !item.uri.startsWith('data:') ? decodeURIComponent(item.uri) : null))
    .filter((uri) => uri !== null);
}

// What a file that is no model holds, told from its first bytes or its
// structure, never from its name alone.
function describeFile(name, bytes) {
  const kind = kindOf(name);
  if (kTrackKinds.includes(kind)) {
    const [header, record] = kind === 'pan' ? [12, 48] : [12, 76];
    const count = bytes.length >= 2 ? u16(bytes, 0) : 0;
    if (bytes.length < header || bytes.length < header + record * count) {
      return `${name}: not a .${kind} file that zoshift can read: its ${bytes.length} bytes are too few for `
        + `the header and the ${count} nodes it announces.`;
    }
    return `${name}: a track file of ${count} ${kind === 'pan' ? 'pos' : 'AI'} nodes; move its contents with zoshift.`;
  }
  if (kind === 'glb') {
    if (bytes.length >= 12 && latin1(bytes, 0, 4) === 'glTF' && u32(bytes, 4) === 2) {
      return `${name}: a glTF 2.0 binary model, shown in the 3-D view; read it into a model with zoimport.`;
    }
    return `${name}: not a glTF binary model: it does not begin as one (the letters glTF and version 2).`;
  }
  if (kind === 'gltf') {
    return gltfJson(bytes)
      ? `${name}: a glTF 2.0 model, shown in the 3-D view; read it into a model with zoimport.`
      : `${name}: not a glTF model: it is no JSON text with an "asset" version.`;
  }
  if (kind === 'bin') {
    for (const [other, file] of files) {
      if (kindOf(other) !== 'gltf') continue;
      const json = gltfJson(file.bytes);
      if (json && namedByGltf(json).includes(name)) return `${name}: the data of the glTF model ${other}.`;
    }
    return `${name}: no open .gltf file names it as its data; open the .gltf with it.`;
  }
  const signatures = { bmp: [0x42, 0x4d], png: [0x89, 0x50, 0x4e, 0x47], jpg: [0xff, 0xd8], jpeg: [0xff, 0xd8] };
  const signature = signatures[kind];
  if (signature && !signature.every((byte, at) => bytes[at] === byte)) {
    return `${name}: not a ${kind.toUpperCase()} picture: it does not begin as one.`;
  }
  return `${name}: a sheet image, shown on the model in the layout and the 3-D view.`;
}

// A glTF file that was opened, in the 3-D view: a .glb as it is, a .gltf
// with the open files it names.
async function showGltf(name, serial) {
  const bytes = files.get(name).bytes;
  const isGlb = kindOf(name) === 'glb';
  if (isGlb ? latin1(bytes, 0, 4) !== 'glTF' : !gltfJson(bytes)) return;
  $('view3d-part').classList.remove('hidden');
  $('view3d-heading').textContent = `3-D view (${name})`;
  $('view3d').classList.remove('hidden');
  $('view3d-error').classList.add('hidden');
  const besides = new Map();
  if (!isGlb) for (const [other, file] of files) besides.set(other, file.bytes);
  try {
    const { ModelView } = await import('./viewer.js');
    modelView ??= new ModelView($('view3d'));
    await modelView.show(bytes, besides);
    if (serial === viewSerial) $('view3d').dataset.shown = name;
  } catch (error) {
    if (serial !== viewSerial) return;
    $('view3d').classList.add('hidden');
    $('view3d-error').textContent = `${name} cannot be shown: ${error.message ?? error}`;
    $('view3d-error').classList.remove('hidden');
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
    if (hasScene) showTrack(name, serial);
  } else {
    showOnly('other-view');
    $('other-text').textContent = describeFile(name, files.get(name).bytes);
    if (kind === 'glb' || kind === 'gltf') showGltf(name, serial);
  }
}

// Shows a .glb in the 3-D view, for the file `name` it was made from; the
// view's three.js code is loaded the first time.
async function showGlb(glb, name, serial) {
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

// The whole track: zoscene's map, in which a click on a placement shows its
// zostart line, and its scene in the 3-D view; with the open .pan and .fan
// of the same name, its pos and AI nodes too.
async function showTrack(name, serial) {
  const options = [];
  for (const [kind, option] of [['pan', '--pos-nodes'], ['fan', '--ai-nodes']]) {
    const nodes = `${stemOf(name)}.${kind}`;
    if (files.has(nodes)) options.push(option, nodes);
  }
  const mapName = `${stemOf(name)}-map.svg`;
  const map = await runProgram('zoscene', [name, mapName, ...options], filesWithout(mapName));
  if (serial !== viewSerial) return;
  const svgBytes = map.changed.get(mapName);
  $('track-map').replaceChildren();
  $('track-picked').textContent = '';
  if (map.status === 0 && svgBytes) {
    const svg = new DOMParser().parseFromString(text(svgBytes), 'image/svg+xml').documentElement;
    if (svg.nodeName === 'svg') $('track-map').append(document.importNode(svg, true));
  }
  if (map.status !== 0) {
    $('track-error').textContent += text(map.stdout) + text(map.stderr);
    $('track-error').classList.remove('hidden');
  }

  $('view3d-part').classList.remove('hidden');
  $('view3d-heading').textContent = '3-D view (zoscene)';
  const glbName = `${stemOf(name)}.glb`;
  const scene = await runProgram('zoscene', [name, glbName, ...options], filesWithout(glbName));
  if (serial !== viewSerial) return;
  const glb = scene.changed.get(glbName);
  if (!glb || scene.status !== 0) {
    $('view3d').classList.add('hidden');
    return;
  }
  await showGlb(glb, name, serial);
}

// A placement clicked on the map: its title, zostart's line for it.
function pickPlacement(event) {
  const placement = event.target.closest('[id^="placement-"]');
  const title = placement?.querySelector('title');
  if (title) $('track-picked').textContent = title.textContent;
}

// The 3-D view: zoexport's .glb of the model (with the sheet images, when
// they are open), shown by three.js. Made when a model is first shown.
let modelView = null;

// The names the previews write, as the user's own run would name them
// (box.prm: box.glb, box-layout.svg), so that their messages name what
// the page offers; each run writes into a folder without a file of that name.
function stemOf(name) {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? name : name.slice(0, dot);
}
const previewGlbName = (name) => `${stemOf(name)}.glb`;
const previewSvgName = (name) => `${stemOf(name)}-layout.svg`;

function filesWithout(name) {
  const given = programFiles();
  given.delete(name);
  return given;
}

async function show3d(name, serial) {
  $('view3d-part').classList.remove('hidden');
  $('view3d-heading').textContent = '3-D view (zoexport)';
  const pattern = sheetImagePattern();
  const glbName = previewGlbName(name);
  const run = await runProgram('zoexport', [name, glbName, ...(pattern ? [pattern] : [])], filesWithout(glbName));
  if (serial !== viewSerial) return;
  const glb = run.changed.get(glbName);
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
  await showGlb(glb, name, serial);
}

// The layout on show: its file name and bytes, for "Open the SVG" and its
// download.
let layoutShown = null;
// The specification drawn on the layout (made at the start).
let drawing = null;

// A drawn specification joins the box as its last line, and is checked and
// drawn as a typed one.
function addDrawnLine(line) {
  const box = $('specs');
  box.value += (box.value && !box.value.endsWith('\n') ? '\n' : '') + line;
  previewSpecs();
}

// The "rot" toggle after a line was drawn: that line, while the box still
// holds it, takes the new choice.
function rotateDrawnLine() {
  const change = drawing.rotated();
  if (!change) return;
  const lines = $('specs').value.split('\n');
  const at = lines.lastIndexOf(change.before);
  if (at < 0) return;
  lines[at] = change.line;
  $('specs').value = lines.join('\n');
  previewSpecs();
}

// Puts zolayout's picture into the page (it is the suite's own SVG, parsed
// as such: no script in it runs).
function showLayout(name, svgBytes) {
  const parsed = new DOMParser().parseFromString(text(svgBytes), 'image/svg+xml');
  const svg = parsed.documentElement;
  if (svg.nodeName !== 'svg') return;
  for (const script of svg.querySelectorAll('script')) script.remove();
  $('layout').replaceChildren(document.importNode(svg, true));
  if (layoutShown) URL.revokeObjectURL(layoutShown.url);
  const url = URL.createObjectURL(new Blob([svgBytes], { type: 'image/svg+xml' }));
  layoutShown = { name, bytes: svgBytes, url };
  $('layout-open').href = url;
  $('layout-download').textContent = `Download ${name}`;
  $('layout-download').setAttribute('aria-label', `Download the layout as ${name}`);
  $('layout').classList.remove('stale');
  drawing?.layoutChanged();
}

function clearLayout() {
  $('layout').replaceChildren();
  if (layoutShown) URL.revokeObjectURL(layoutShown.url);
  layoutShown = null;
  $('layout-open').removeAttribute('href');
  drawing?.layoutChanged();
}

function toggleFullLayout() {
  const full = !$('layout').classList.contains('full');
  $('layout').classList.toggle('full', full);
  $('layout-full').setAttribute('aria-pressed', String(full));
  $('layout-full').textContent = full ? 'Fit to the page' : 'Full size';
}

function downloadBytes(name, bytes, type = 'application/octet-stream') {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The zoskin box: every change of the specifications remaps a copy of the
// selected model, never the file itself, until "Apply". With zolayout the
// layout preview follows the specifications, with their messages.
let previewSerial = 0;

function layoutRun(name, specs) {
  const pattern = sheetImagePattern();
  const svgName = previewSvgName(name);
  const args = [name, svgName, ...specs, ...(pattern ? ['--sheet-images', pattern] : [])];
  return runProgram('zolayout', args, filesWithout(svgName));
}

// The first line of the box that zolayout refuses, when the whole set of
// them is refused: each specification is taken in turn after the ones
// before it, as zoskin takes them. Null when the model itself is refused.
async function refusedLine(name, lines, serial) {
  for (let count = 1; count <= lines.length; count++) {
    const run = await layoutRun(name, lines.slice(0, count).map((line) => line.text));
    if (serial !== previewSerial) return null;
    if (run.status !== 0) return lines[count - 1];
  }
  return null;
}

async function previewLayout(name, lines, serial) {
  const specs = lines.map((line) => line.text);
  const run = await layoutRun(name, specs);
  if (serial !== previewSerial) return;
  $('layout-part').classList.remove('hidden');
  const svgName = previewSvgName(name);
  const svg = run.changed.get(svgName);
  let bad = null;
  if (svg && run.status === 0) {
    showLayout(svgName, svg);
  } else if (specs.length) {
    bad = await refusedLine(name, lines, serial);
    if (serial !== previewSerial) return;
    if (layoutShown && layoutShown.name !== svgName) clearLayout();
  }
  if (bad) {
    // The last good picture stays, marked as not showing this line.
    $('spec-bad').textContent = `Line ${bad.number}, "${bad.text}", is not applied: ${text(run.stdout).trim()}`
      + (layoutShown ? ' The layout below is the last one drawn without it.' : '');
    $('layout').classList.add('stale');
  } else if (run.status !== 0) {
    clearLayout();
  }
  $('spec-bad').classList.toggle('hidden', !bad);
  $('spec-out').textContent = text(run.stdout);
  $('spec-out').classList.toggle('failed', run.status !== 0);
  setOutput('spec-err', run.stderr);
  $('spec-apply').disabled = run.status !== 0 || !specs.length;
}

// The specification lines of the box, each with its line number (from 1).
function specLines() {
  return $('specs').value.split('\n').map((line, index) => ({ number: index + 1, text: line.trim() }))
    .filter((line) => line.text.length);
}

function specWords() {
  return specLines().map((line) => line.text);
}

async function previewSpecs() {
  const serial = ++previewSerial;
  const name = selected;
  if (!name || !kModelKinds.includes(kindOf(name))) return;
  const specs = specWords();
  if (hasLayout) {
    await previewLayout(name, specLines(), serial);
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

const kOpenFirst = 'No file is open: open one first with "open files…" under Files, or drop it on the page.';

// Counts every run and refusal that the result panel shows, for the tests.
function countResult() {
  document.body.dataset.results = String(Number(document.body.dataset.results ?? 0) + 1);
}

// A command the page does not run: the whole result panel says why, and
// nothing of an earlier run stays in it.
function showRefusal(reason) {
  $('result').classList.remove('hidden');
  $('outcome').classList.add('hidden');
  $('refusal').textContent = reason;
  $('refusal').classList.remove('hidden');
  for (const id of ['status', 'stdout', 'stderr', 'changed']) $(id).textContent = '';
  countResult();
}

async function runAndShow(program, args) {
  const started = performance.now();
  const run = await runProgram(program, args, programFiles());
  const elapsed = performance.now() - started;
  $('result').classList.remove('hidden');
  $('refusal').classList.add('hidden');
  $('refusal').textContent = '';
  $('outcome').classList.remove('hidden');
  $('status').textContent = run.stopped ? `none: the program was stopped (${run.stopped})` : String(run.status);
  $('status').classList.toggle('failed', run.status !== 0);
  $('stdout').textContent = text(run.stdout);
  $('stderr').textContent = text(run.stderr);
  $('changed').textContent = run.changed.size
    ? `Changed or new: ${[...run.changed.keys()].join(', ')} (download from the list of files; Undo gives back the bytes before).`
    : 'No file changed.';
  // The programs see the open files only: a failure with none open says so.
  const none = files.size === 0 && run.status !== 0 && args.length > 0;
  $('result-note').textContent = none ? kOpenFirst : '';
  $('result-note').classList.toggle('hidden', !none);
  takeChanges(run.changed);
  // For the browser tests and the benchmark: the last run, its bytes and time.
  window.zotoolsLastRun = { program, args, elapsed, ...run };
  document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
  countResult();
  return run;
}

async function runCommandLine() {
  let words;
  try {
    words = splitWords($('command').value);
  } catch (error) {
    showRefusal(`Not run: the command line has an ${error.message}.`);
    return;
  }
  if (!words.length) {
    showRefusal('Not run: the command line is empty; type a program and its arguments, as "zocount box.prm".');
    return;
  }
  const [program, ...args] = words;
  if (!kPrograms.includes(program)) {
    showRefusal(`Not run: ${program} is no program of the suite; the programs are ${kPrograms.join(', ')}.`);
    return;
  }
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
  if (kForms[program].fields.some((field) => field.kinds) && !files.size) {
    showRefusal(`Not run: ${program} works on a file. ${kOpenFirst}`);
    return;
  }
  const args = formArguments();
  $('command').value = [program, ...args].map(quote).join(' ');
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
  $('layout-full').addEventListener('click', toggleFullLayout);
  drawing = new SpecDrawing({ container: $('layout'), status: $('draw-status'), rotate: $('draw-rot'),
    onLine: addDrawnLine });
  $('draw-rot').addEventListener('change', rotateDrawnLine);
  $('layout-download').addEventListener('click', () => {
    if (layoutShown) downloadBytes(layoutShown.name, layoutShown.bytes, 'image/svg+xml');
  });
  $('copy-start').addEventListener('click', copyStartBlock);
  $('track-map').addEventListener('click', pickPlacement);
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
