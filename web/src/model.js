// The view of a model: zocount's statistics, the zoskin box of that model
// (its own specifications, previewed by zolayout or zoskin on a copy until
// "Apply"), the layout to draw specifications on, and zoexport's 3-D view,
// both with the model's own sheet pictures.
import { has, stemOf } from './facts.js';
import { sheetPatternOf } from './files.js';
import { runProgram } from './runner.js';
import { $, programFiles, setOutput, state, text } from './state.js';
import { safeSvg } from './svg.js';
import { runAndShow } from './run.js';
import { show3d, showChecked } from './view.js';

// The names the previews write, as the user's own run would name them
// (box.prm: box.glb, box-layout.svg), so that their messages name what
// the page offers; each run writes into a folder without a file of that name.
const previewGlbName = (name) => `${stemOf(name)}.glb`;
const previewSvgName = (name) => `${stemOf(name)}-layout.svg`;

export async function showModel(name, serial) {
  // The box holds this model's specifications; a drawing begun on another
  // model's layout is dropped.
  if ($('specs').dataset.model !== name) {
    $('specs').value = state.specs.get(name) ?? '';
    $('specs').dataset.model = name;
    state.drawing?.reset();
    $('apply-result').textContent = '';
    clearLayout();
  }
  const report = await runProgram('zocount', [name], programFiles());
  if (serial !== state.serials.view) return;
  setOutput('stats', report.stdout);
  setOutput('stats-error', report.stderr);
  if (report.status !== 0) {
    $('stats').textContent += `\nzocount could not read ${name} (exit status ${report.status}).`;
  }
  previewSpecs();
  if (has('zocheck')) showFindings(name, serial);
  if (has('zoexport')) exportView(name, serial);
}

async function showFindings(name, serial) {
  const pattern = sheetPatternOf(stemOf(name));
  await showChecked(['zocheck', name, ...(pattern ? ['--sheet-images', pattern] : [])], serial);
}

async function exportView(name, serial) {
  const pattern = sheetPatternOf(stemOf(name));
  const glbName = previewGlbName(name);
  const run = await runProgram('zoexport', [name, glbName, ...(pattern ? [pattern] : [])], programFiles(glbName));
  if (serial !== state.serials.view) return;
  const glb = run.changed.get(glbName);
  // zoexport's own words when it did not simply succeed: its warnings (a
  // sheet image it could not read), its errors, the system's reports.
  const output = text(run.stdout);
  const messages = run.status === 0 && !output.includes('Warning') && !run.stderr.length
    ? '' : output + text(run.stderr);
  $('view3d-part').classList.remove('hidden');
  $('view3d-heading').textContent = '3-D view (zoexport)';
  $('view3d-error').textContent = messages;
  $('view3d-error').classList.toggle('hidden', !messages);
  if (!glb || run.status !== 0) {
    $('view3d').classList.add('hidden');
    return;
  }
  await show3d(glb, name, serial, { heading: '3-D view (zoexport)' });
}

// ---- The zoskin box ----

// The specification lines of the box, each with its line number (from 1).
function specLines() {
  return $('specs').value.split('\n').map((line, index) => ({ number: index + 1, text: line.trim() }))
    .filter((line) => line.text.length);
}

export function specsChanged() {
  if (state.selected) state.specs.set(state.selected, $('specs').value);
  $('apply-result').textContent = '';
  previewSpecs();
}

// A drawn specification joins the box as its last line, and is checked and
// drawn as a typed one.
export function addDrawnLine(line) {
  const box = $('specs');
  box.value += (box.value && !box.value.endsWith('\n') ? '\n' : '') + line;
  specsChanged();
}

// The "rot" toggle after a line was drawn: that line, while the box still
// holds it, takes the new choice.
export function rotateDrawnLine() {
  const change = state.drawing.rotated();
  if (!change) return;
  const lines = $('specs').value.split('\n');
  const at = lines.lastIndexOf(change.before);
  if (at < 0) return;
  lines[at] = change.line;
  $('specs').value = lines.join('\n');
  specsChanged();
}

function layoutRun(name, specs) {
  const pattern = sheetPatternOf(stemOf(name));
  const svgName = previewSvgName(name);
  const args = [name, svgName, ...specs, ...(pattern ? ['--sheet-images', pattern] : [])];
  return runProgram('zolayout', args, programFiles(svgName));
}

// The labels and axis numbers of the layout stay readable when the picture
// is drawn smaller than its own size: its texts grow by as much (up to
// twice their size), so that they are as large on the screen as zolayout
// wrote them; at full size they are as written.
export function fitLabels() {
  const svg = $('layout').querySelector('svg');
  if (!svg) return;
  const width = svg.viewBox.baseVal?.width || svg.width.baseVal.value;
  const shown = svg.getBoundingClientRect().width;
  const full = $('layout-part').classList.contains('full');
  const grow = full || !shown || !width ? 1 : Math.min(2, Math.max(1, width / shown));
  for (const label of svg.querySelectorAll('text')) {
    label.dataset.size ??= getComputedStyle(label).fontSize.replace('px', '');
    label.style.fontSize = grow === 1 ? '' : `${Number(label.dataset.size) * grow}px`;
  }
}

// Puts zolayout's picture into the page, through the page's one SVG filter.
function showLayout(model, name, svgBytes) {
  const svg = safeSvg(svgBytes);
  if (!svg) return;
  $('layout').replaceChildren(svg);
  if (state.layout) URL.revokeObjectURL(state.layout.url);
  const url = URL.createObjectURL(new Blob([svgBytes], { type: 'image/svg+xml' }));
  state.layout = { model, name, bytes: svgBytes, url };
  $('layout-open').href = url;
  $('layout-download').textContent = `Download ${name}`;
  $('layout-download').setAttribute('aria-label', `Download the layout as ${name}`);
  $('layout').classList.remove('stale');
  fitLabels();
  state.drawing?.layoutChanged();
}

function clearLayout() {
  $('layout').replaceChildren();
  if (state.layout) URL.revokeObjectURL(state.layout.url);
  state.layout = null;
  $('layout-open').removeAttribute('href');
  state.drawing?.layoutChanged();
}

export function toggleFullLayout() {
  const full = !$('layout-part').classList.contains('full');
  $('layout-part').classList.toggle('full', full);
  $('layout-full').setAttribute('aria-pressed', String(full));
  $('layout-full').textContent = full ? 'Back to the page' : 'Full size';
  fitLabels();
}

// The first line of the box that zolayout refuses, when the whole set of
// them is refused: each specification is taken in turn after the ones
// before it, as zoskin takes them. Null when the model itself is refused.
async function refusedLine(name, lines, serial) {
  for (let count = 1; count <= lines.length; count++) {
    const run = await layoutRun(name, lines.slice(0, count).map((line) => line.text));
    if (serial !== state.serials.preview) return null;
    if (run.status !== 0) return lines[count - 1];
  }
  return null;
}

async function previewLayout(name, lines, serial) {
  const specs = lines.map((line) => line.text);
  const run = await layoutRun(name, specs);
  if (serial !== state.serials.preview) return;
  $('layout-part').classList.remove('hidden');
  const svgName = previewSvgName(name);
  const svg = run.changed.get(svgName);
  let bad = null;
  if (svg && run.status === 0) {
    showLayout(name, svgName, svg);
  } else if (specs.length) {
    bad = await refusedLine(name, lines, serial);
    if (serial !== state.serials.preview) return;
    if (state.layout && state.layout.model !== name) clearLayout();
  }
  if (bad) {
    // The last good picture stays, marked as not showing this line.
    $('spec-bad').textContent = `Line ${bad.number}, "${bad.text}", is not applied: ${text(run.stdout).trim()}`
      + (state.layout ? ' The layout below is the last one drawn without it.' : '');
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

export async function previewSpecs() {
  const serial = ++state.serials.preview;
  const name = state.selected;
  if (!name || !state.files.has(name) || $('specs').dataset.model !== name) return;
  const lines = specLines();
  const specs = lines.map((line) => line.text);
  if (has('zolayout')) {
    await previewLayout(name, lines, serial);
    return;
  }
  $('layout-part').classList.add('hidden');
  if (!specs.length) {
    $('spec-out').textContent = '(no specification)';
    setOutput('spec-err', new Uint8Array());
    $('spec-apply').disabled = true;
    return;
  }
  const run = await runProgram('zoskin', [name, ...specs], programFiles());
  if (serial !== state.serials.preview) return;
  let preview = text(run.stdout);
  if (run.status === 0 && run.changed.has(name)) {
    const remapped = programFiles();
    remapped.set(name, run.changed.get(name));
    const report = await runProgram('zocount', [name], remapped);
    if (serial !== state.serials.preview) return;
    preview += `\nAfter the remap:\n${text(report.stdout)}`;
  }
  $('spec-out').textContent = preview;
  setOutput('spec-err', run.stderr);
  $('spec-apply').disabled = run.status !== 0;
}

// zoskin on the file itself; then the box, the drawing and "rot" start
// fresh, and what zoskin said stands next to the button.
export async function applySpecs() {
  const name = state.selected;
  const specs = specLines().map((line) => line.text);
  if (!name || !specs.length) return;
  const run = await runAndShow('zoskin', [name, ...specs]);
  const said = text(run.stdout).trim().split('\n').pop();
  $('apply-result').textContent = run.status === 0
    ? `Applied to ${name}: ${said} (Undo under Files gives back the bytes before).`
    : `Not applied (exit status ${run.status}): ${said}`;
  $('apply-result').classList.toggle('failed', run.status !== 0);
  if (run.status !== 0) return;
  state.drawing?.reset();
  $('draw-rot').checked = false;
  $('specs').value = '';
  state.specs.delete(name);
  previewSpecs();
}
