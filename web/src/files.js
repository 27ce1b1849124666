// The open files: the list under Files with its buttons, opening (by the
// picker, a drop or the sample buttons), closing, selecting, undo, and the
// changes a run made.
import { isImage, kImageKinds, kindOf, kOpenedKinds, kTrackKinds } from './facts.js';
import { $, downloadBytes, kCreated, showMessage, state } from './state.js';
import { showView } from './view.js';
import { refreshFileFields } from './run.js';
import sampleModel from '../../examples/box.prm';
import sampleSheetA from '../../examples/boxa.bmp';
import sampleSheetB from '../../examples/boxb.bmp';
import sampleTrack from '../../examples/track.fin';
import samplePosNodes from '../../examples/track.pan';
import sampleAiNodes from '../../examples/track.fan';
import sampleTree from '../../examples/tree.prm';
import sampleCone from '../../examples/cone.prm';
import sampleRamp from '../../examples/ramp.prm';

// The samples of the manual, in the page itself (a page opened from a
// folder cannot read the files beside it).
const kSamples = {
  model: [['box.prm', sampleModel], ['boxa.bmp', sampleSheetA], ['boxb.bmp', sampleSheetB]],
  track: [['track.fin', sampleTrack], ['track.pan', samplePosNodes], ['track.fan', sampleAiNodes],
    ['box.prm', sampleModel], ['boxa.bmp', sampleSheetA], ['boxb.bmp', sampleSheetB],
    ['tree.prm', sampleTree], ['cone.prm', sampleCone], ['ramp.prm', sampleRamp]],
};

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function formatSize(size) {
  if (size < 1024) return `${size} bytes`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} kB`;
  return `${(size / 1024 / 1024).toFixed(1)} MB`;
}

// The sheet pictures of the model `stem` by the game's naming, as the
// add-on finds them: car.prm's sheets A, B, ... are cara.bmp, carb.bmp, ...
// (or carA.bmp, ...), as the pattern that zolayout, zoexport and zoscene
// take (car%c.bmp, car%C.bmp). Null when none is open.
export function sheetPatternOf(stem) {
  for (const name of state.files.keys()) {
    if (!isImage(name)) continue;
    const dot = name.lastIndexOf('.');
    const letter = name[dot - 1];
    if (dot - 1 !== stem.length || name.slice(0, dot - 1) !== stem || !/[a-jA-J]/.test(letter)) continue;
    const code = letter === letter.toUpperCase() ? '%C' : '%c';
    return stem.replace(/%/g, '%%') + code + name.slice(dot);
  }
  return null;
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

export function renderFiles() {
  const list = $('files');
  list.replaceChildren();
  for (const [name, file] of state.files) {
    const item = document.createElement('li');
    item.tabIndex = 0;
    item.dataset.name = name;
    item.setAttribute('role', 'button');
    item.setAttribute('aria-pressed', String(name === state.selected));
    if (name === state.selected) item.classList.add('selected');
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    label.title = name;
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = formatSize(file.bytes.length);
    size.title = `${file.bytes.length} bytes`;
    const buttons = document.createElement('span');
    buttons.className = 'buttons';
    buttons.append(button('Download', `Download ${name}`, () => downloadBytes(name, state.files.get(name).bytes)));
    if (file.previous) buttons.append(button('Undo', `Undo the last change of ${name}`, () => undo(name)));
    buttons.append(button('Close', `Close ${name}`, () => closeFile(name)));
    item.append(label, size, buttons);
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
  const file = state.files.get(name);
  if (!file || !file.previous) return;
  showMessage('');
  if (file.previous === kCreated) {
    closeFile(name);
    return;
  }
  file.bytes = file.previous;
  file.previous = null;
  renderFiles();
  if (name === state.selected) showView();
}

function closeFile(name) {
  state.files.delete(name);
  state.specs.delete(name);
  showMessage('');
  if (state.selected === name) state.selected = state.files.size ? state.files.keys().next().value : null;
  renderFiles();
  showView();
}

export function select(name) {
  state.selected = name;
  renderFiles();
  showView();
  const item = [...$('files').children].find((element) => element.dataset.name === name);
  if (item) item.focus();
}

// Takes what a run created or changed into the open files, keeping the
// bytes before as the one step of undo.
export function takeChanges(changed) {
  if (changed.size) showMessage('');
  for (const [name, bytes] of changed) {
    const file = state.files.get(name);
    if (file) {
      file.previous = file.bytes;
      file.bytes = bytes;
    } else {
      state.files.set(name, { bytes, previous: kCreated });
    }
  }
  renderFiles();
  if (changed.has(state.selected) || !state.selected) showView();
}

// A name beside `name` that no open file has: box.prm, box-2.prm, box-3.prm...
function freeName(name) {
  const dot = name.lastIndexOf('.');
  const stem = dot < 0 ? name : name.slice(0, dot);
  const extension = dot < 0 ? '' : name.slice(dot);
  for (let number = 2; ; number++) {
    const candidate = `${stem}-${number}${extension}`;
    if (!state.files.has(candidate)) return candidate;
  }
}

// Opens files given as { name, bytes }. The view shows what was opened: a
// track when a .fin is among them (with its models, pos and AI nodes),
// else the first model, else the first other file.
export function openGiven(given) {
  const refused = [];
  const notes = [];
  const opened = [];
  for (const { name: givenName, bytes } of given) {
    const kind = kindOf(givenName);
    if (!kOpenedKinds.includes(kind)) {
      refused.push(givenName);
      continue;
    }
    let name = givenName;
    const open = state.files.get(name);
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
      state.files.set(name, { bytes, previous: null });
      notes.push(`${givenName} is open already, with other bytes: the file opened now is ${name}.`);
    } else {
      state.files.set(name, { bytes, previous: null });
    }
    opened.push(name);
  }
  const rank = (name) => {
    const kind = kindOf(name);
    if (kind === 'fin') return 0;
    if (kTrackKinds.includes(kind)) return 3;
    if (isImage(name)) return 4;
    return kind === 'prm' || kind === 'i-p' ? 1 : 2;
  };
  const shown = opened.filter((name) => !isImage(name)).sort((a, b) => rank(a) - rank(b))[0];
  if (refused.length) {
    showMessage(`Not opened, not a file kind of the suite (.prm, .i-p, .fin, .pan, .fan), a sheet image, `
      + `a glTF model nor an SVG picture: ${refused.join(', ')}. ${notes.join(' ')}`.trim(), { error: true });
  } else {
    showMessage(notes.join(' '));
  }
  if (shown) state.selected = shown;
  renderFiles();
  showView();
}

export async function openFiles(list) {
  const given = [];
  for (const file of list) {
    const bytes = kOpenedKinds.includes(kindOf(file.name)) ? new Uint8Array(await file.arrayBuffer()) : null;
    given.push({ name: file.name, bytes });
  }
  openGiven(given);
}

export function openSample(which) {
  openGiven(kSamples[which].map(([name, bytes]) => ({ name, bytes })));
}
