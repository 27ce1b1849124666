// What the page knows of the suite's files, from the library: the register
// of file kinds and the track files' record layouts (file_kinds.json,
// written by the build from the library's headers), the programs of this
// build and its version. Nothing here is guessed from a program's output.
import builtPrograms from 'zotools-programs';
import facts from 'zotools-file-kinds';
import version from 'zotools-version';
import { kForms } from './forms.js';

export const kVersion = version;

// The programs of this build, in the order of the forms; one without a form
// of its own gets a field for all its arguments.
export const kPrograms = [
  ...Object.keys(kForms).filter((program) => builtPrograms.includes(program)),
  ...builtPrograms.filter((program) => !kForms[program]).sort(),
];
for (const program of kPrograms) {
  kForms[program] ??= { title: program, fields: [{ label: 'arguments', words: true }] };
}
export const has = (program) => kPrograms.includes(program);

const extensionsOf = (family) => Object.keys(facts.kinds).filter((ext) => facts.kinds[ext] === family);
export const kModelKinds = extensionsOf('model');
export const kTrackKinds = extensionsOf('track');
export const kImageKinds = extensionsOf('image');
// glTF models, for zoimport, and the buffers a .gltf names beside it.
export const kGltfKinds = extensionsOf('gltf');
// The pictures the suite draws (zolayout's layout, zoscene's map).
export const kPictureKinds = extensionsOf('picture');
export const kOpenedKinds = [...kModelKinds, ...kTrackKinds, ...kImageKinds, ...kGltfKinds, ...kPictureKinds];

export function kindOf(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export const isModel = (name) => kModelKinds.includes(kindOf(name));
export const isImage = (name) => kImageKinds.includes(kindOf(name));

export function stemOf(name) {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? name : name.slice(0, dot);
}

const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());

// The record count at the start of a track file (.fin, .pan, .fan), as its
// layout says how wide it is.
function countOf(bytes, layout) {
  let count = 0;
  for (let at = layout.count - 1; at >= 0; at--) count = count * 256 + bytes[at];
  return count;
}

// A track file's layout and the count it announces; `whole` is false when
// its bytes are too few for the header and that many records.
export function trackFileOf(name, bytes) {
  const layout = facts.records[kindOf(name)];
  if (!layout || bytes.length < layout.header) return { layout, count: 0, whole: false };
  const count = countOf(bytes, layout);
  return { layout, count, whole: bytes.length >= layout.header + count * layout.record };
}

// The placements of a whole .fin: each record's bytes, its model's name
// (the name field up to its terminator, a byte a character) and whether it
// marks the start; null when the file is not whole.
export function placementsOf(name, bytes) {
  const { layout, count, whole } = trackFileOf(name, bytes);
  if (!whole) return null;
  const records = [];
  for (let i = 0; i < count; i++) {
    const at = layout.header + i * layout.record;
    const record = bytes.subarray(at, at + layout.record);
    const field = record.subarray(0, layout.name);
    const end = field.indexOf(0);
    const model = String.fromCharCode(...field.subarray(0, end < 0 ? field.length : end));
    records.push({ number: i + 1, bytes: record, model, start: asciiLower(model) === facts.startModel });
  }
  return records;
}

// A .fin of the given records, laid out as the library lays it out.
export function placementFile(records) {
  const layout = facts.records.fin;
  const bytes = new Uint8Array(layout.header + records.length * layout.record);
  let count = records.length;
  for (let at = 0; at < layout.count; at++, count = Math.floor(count / 256)) bytes[at] = count % 256;
  records.forEach((record, index) => bytes.set(record.bytes, layout.header + index * layout.record));
  return bytes;
}
