// The view of the selected file: a model (model.js), a track (track.js) or
// what another file holds; and the 3-D view they share.
import { isModel, kindOf, kTrackKinds, trackFileOf } from './facts.js';
import { $, programFiles, state, text } from './state.js';
import { runProgram } from './runner.js';
import { safeSvg } from './svg.js';
import { showModel } from './model.js';
import { showTrack } from './track.js';

export function showOnly(id) {
  for (const part of ['view-empty', 'model-view', 'track-view', 'other-view']) {
    $(part).classList.toggle('hidden', part !== id);
  }
  $('layout-part').classList.toggle('hidden', id !== 'model-view');
  $('view3d-part').classList.add('hidden');
  $('view3d-legend').classList.add('hidden');
  $('findings-part').classList.add('hidden');
}

export async function showView() {
  const serial = ++state.serials.view;
  const name = state.selected;
  if (!name || !state.files.has(name)) {
    showOnly('view-empty');
    return;
  }
  const kind = kindOf(name);
  if (isModel(name)) {
    showOnly('model-view');
    await showModel(name, serial);
  } else if (kind === 'fin') {
    showOnly('track-view');
    await showTrack(name, serial);
  } else {
    showOnly('other-view');
    $('other-text').textContent = describeFile(name, state.files.get(name).bytes);
    $('other-picture').replaceChildren();
    if (kind === 'svg') {
      const svg = safeSvg(state.files.get(name).bytes);
      if (svg) $('other-picture').append(svg);
    }
    if (kind === 'glb' || kind === 'gltf') showGltf(name, serial);
  }
}

const latin1 = (bytes, from, to) => String.fromCharCode(...bytes.subarray(from, to));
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
    const { count, whole } = trackFileOf(name, bytes);
    if (!whole) {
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
    for (const [other, file] of state.files) {
      if (kindOf(other) !== 'gltf') continue;
      const json = gltfJson(file.bytes);
      if (json && namedByGltf(json).includes(name)) return `${name}: the data of the glTF model ${other}.`;
    }
    return `${name}: no open .gltf file names it as its data; open the .gltf with it.`;
  }
  if (kind === 'svg') {
    return `${name}: an SVG picture, shown below as a picture only (nothing in it runs).`;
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
  const bytes = state.files.get(name).bytes;
  const isGlb = kindOf(name) === 'glb';
  if (isGlb ? latin1(bytes, 0, 4) !== 'glTF' : !gltfJson(bytes)) return;
  $('view3d-error').classList.add('hidden');
  const besides = new Map();
  if (!isGlb) for (const [other, file] of state.files) besides.set(other, file.bytes);
  await show3d(bytes, name, serial, { heading: `3-D view (${name})`, besides });
}

// zocheck's findings on the file shown, in its own words, under the view
// of a model or a track (in a build that has zocheck).
export async function showChecked([program, ...args], serial) {
  const run = await runProgram(program, args, programFiles());
  if (serial !== state.serials.view) return;
  $('findings').textContent = text(run.stdout) + text(run.stderr);
  $('findings-part').classList.remove('hidden');
}

// Shows a glTF model in the 3-D view, for the file `name` it was made from
// or is; the view's three.js code is loaded the first time. `frame` names
// the nodes to frame (all when empty).
export async function show3d(bytes, name, serial, { heading, besides = new Map(), frame = null } = {}) {
  $('view3d-part').classList.remove('hidden');
  $('view3d-heading').textContent = heading;
  $('view3d').classList.remove('hidden');
  try {
    const { ModelView } = await import('./viewer.js');
    state.modelView ??= new ModelView($('view3d'));
    await state.modelView.show(bytes, besides, frame);
    if (serial === state.serials.view) $('view3d').dataset.shown = name;
  } catch (error) {
    if (serial !== state.serials.view) return;
    $('view3d').classList.add('hidden');
    $('view3d-error').textContent = `${name} cannot be shown: ${error.message ?? error}`;
    $('view3d-error').classList.remove('hidden');
  }
}
