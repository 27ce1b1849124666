// The form of each program: one field per argument, in the order of its
// command line. A field with `kinds` picks one of the open files; `words`
// splits its text into several arguments; an empty `optional` field is left
// out, and a filled one with an `option` gives the option and its value. The
// help under the form is the program's own usage text, except for zomotto,
// which has none. The page offers the programs of its build only.
const model = ['prm', 'i-p'];

export const kForms = {
  zoexpand: {
    title: 'convert a .prm model into the .i-p form',
    fields: [
      { label: 'input.prm', kinds: ['prm'] },
      { label: 'output.i-p (may be left empty)', optional: true, placeholder: 'derived from the input' },
    ],
  },
  zocompact: {
    title: 'convert an .i-p model back into the .prm form',
    fields: [
      { label: 'input.i-p', kinds: ['i-p'] },
      { label: 'output.prm (may be left empty)', optional: true, placeholder: 'derived from the input' },
    ],
  },
  zocount: { title: 'statistics of a model', fields: [{ label: 'filename', kinds: model }] },
  zoskin: {
    title: 'move texture coordinates between sheets and areas',
    fields: [
      { label: 'filename', kinds: model },
      { label: 'specs, separated by blanks', words: true, placeholder: 'a:*:*=b:*:*' },
    ],
  },
  zolayout: {
    title: "draw a model's texture layout, and what zoskin specifications would move",
    fields: [
      { label: 'model', kinds: model },
      { label: 'out.svg', placeholder: 'layout.svg' },
      { label: 'specs, separated by blanks', words: true, placeholder: 'a:*:*=b:*:*' },
      { label: 'sheet images (may be left empty)', optional: true, option: '--sheet-images', placeholder: 'car%c.bmp' },
    ],
  },
  zoexport: {
    title: 'write a model as a glTF 2.0 file',
    fields: [
      { label: 'model', kinds: model },
      { label: 'out.gltf or out.glb', placeholder: 'model.glb' },
      { label: 'sheet images (may be left empty)', optional: true, placeholder: 'car%c.bmp' },
    ],
  },
  zoimport: {
    title: 'read a glTF 2.0 file into a model',
    fields: [
      { label: 'in.gltf or in.glb', kinds: ['gltf', 'glb'] },
      { label: 'model.prm or model.i-p', placeholder: 'model.prm' },
    ],
  },
  zopatch: {
    title: 'give a range of polygons the sheets A to J in turn',
    fields: [
      { label: 'filename', kinds: model },
      { label: 'first', placeholder: '0' },
      { label: 'last', placeholder: '9' },
    ],
  },
  zotint: {
    title: 'set the base colour of solid polygons',
    fields: [
      { label: 'filename', kinds: model },
      { label: 'shade', choices: ['n', 'y'] },
      { label: 'red', placeholder: '0-255' },
      { label: 'green', placeholder: '0-255' },
      { label: 'blue', placeholder: '0-255' },
    ],
  },
  zofade: {
    title: 'make every polygon transparent',
    fields: [
      { label: 'filename', kinds: model },
      { label: 'transparency', placeholder: '0-255' },
    ],
  },
  zoground: {
    title: 'set the surface type of every polygon of an .i-p model',
    fields: [
      { label: 'filename', kinds: ['i-p'] },
      { label: 'surface-type', placeholder: '0-39, or -2' },
    ],
  },
  zoshow: { title: 'paint marker colours on every polygon', fields: [{ label: 'filename', kinds: model }] },
  zostart: {
    title: 'list a placement file, find the start position',
    fields: [{ label: 'filename', kinds: ['fin'] }],
  },
  zoshift: {
    title: 'move everything in a track file',
    fields: [
      { label: 'filename', kinds: ['fin', 'pan', 'fan'] },
      { label: 'dx', placeholder: '0' },
      { label: 'dy', placeholder: '0' },
      { label: 'dz', placeholder: '0' },
    ],
  },
  zoscene: {
    title: 'write a whole track as one glTF scene, or as a map',
    fields: [
      { label: 'track.fin', kinds: ['fin'] },
      { label: 'scene.glb, scene.gltf or map.svg', placeholder: 'track.glb' },
      { label: 'pos nodes .pan (may be left empty)', optional: true, option: '--pos-nodes', placeholder: 'track.pan' },
      { label: 'AI nodes .fan (may be left empty)', optional: true, option: '--ai-nodes', placeholder: 'track.fan' },
      { label: 'sheet images (may be left empty)', optional: true, option: '--sheet-images', placeholder: 'track%c.bmp' },
    ],
  },
  zoplace: {
    title: 'bring placements edited in a modeller back into a .fin file',
    fields: [
      { label: 'scene.glb or scene.gltf', kinds: ['gltf', 'glb'] },
      { label: 'track.fin', placeholder: 'track.fin' },
    ],
  },
  zocheck: {
    title: 'find what would break a model or a track in the game',
    fields: [
      { label: 'track.fin to check whole (may be left empty)', optional: true, option: '--track', placeholder: 'track.fin' },
      { label: "the track's models folder (may be left empty)", optional: true, option: '--models', placeholder: '.' },
      { label: 'sheet images (may be left empty)', optional: true, option: '--sheet-images', placeholder: 'car%c.bmp' },
      { label: 'models and track files, separated by blanks', words: true, placeholder: 'car.prm' },
    ],
  },
  zomotto: {
    title: 'print a slogan',
    fields: [],
    help: 'zomotto takes no arguments: it prints one slogan, chosen at random, and a closing line.\n',
  },
};
