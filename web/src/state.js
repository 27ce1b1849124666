// The page's one state: every module reads and changes it here, and the
// browser tests and the benchmark read it through the one hook,
// window.zotoolsPage.
export const kCreated = Symbol('created');

export const state = {
  // name -> { bytes, previous }: `previous` holds the bytes before the last
  // change, or kCreated for a file that a run made.
  files: new Map(),
  selected: null,
  // The zoskin box's text for each model, by the model's name.
  specs: new Map(),
  // The layout on show: { model, name, bytes, url }.
  layout: null,
  // The specification drawn on the layout, and the 3-D view (made when first
  // needed).
  drawing: null,
  modelView: null,
  // A run of a view or preview that a newer one replaced is not shown.
  serials: { view: 0, preview: 0 },
  // The placement picked on the map: its record number.
  picked: null,
  // Each program's usage text, once asked for.
  usage: new Map(),
  // The last run of the result panel, its bytes and time; when the page was
  // ready to run programs.
  lastRun: null,
  readyAt: null,
};

export const $ = (id) => document.getElementById(id);
const utf8 = new TextDecoder('utf-8');
export const text = (bytes) => utf8.decode(bytes);

// The files a program sees: every open file, as in one folder; without
// `left` when the run writes a file of that name.
export function programFiles(left = null) {
  const given = new Map();
  for (const [name, file] of state.files) if (name !== left) given.set(name, file.bytes);
  return given;
}

export function setOutput(id, bytes) {
  const element = $(id);
  element.textContent = text(bytes);
  element.classList.toggle('hidden', bytes.length === 0 && element.classList.contains('stderr'));
}

// A note under Files: an error (red) or what the page did (plain); it goes
// with the next change of the open files.
export function showMessage(message, { error = false } = {}) {
  $('message').textContent = message;
  $('message').classList.toggle('message', error);
  $('message').classList.toggle('note', !error);
}

export function downloadBytes(name, bytes, type = 'application/octet-stream') {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
