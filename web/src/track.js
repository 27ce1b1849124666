// The view of a track: zostart's listing and start block, zoscene's map
// (a click picks a placement) and its scene in the 3-D view, with the
// track's pos and AI nodes, its models' sheet pictures, and a word on the
// models that are not open.
import { has, kindOf, placementFile, placementsOf, stemOf } from './facts.js';
import { sheetPatternOf } from './files.js';
import { runProgram } from './runner.js';
import { $, programFiles, setOutput, state, text } from './state.js';
import { safeSvg } from './svg.js';
import { show3d, showChecked } from './view.js';

const asciiLower = (name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase());

// The .pan and .fan shown with a track: the open ones of its name, else the
// only open one of each kind.
function nodeFilesOf(name) {
  const options = [];
  for (const [kind, option] of [['pan', '--pos-nodes'], ['fan', '--ai-nodes']]) {
    const named = `${stemOf(name)}.${kind}`;
    const open = [...state.files.keys()].filter((other) => kindOf(other) === kind);
    const chosen = state.files.has(named) ? named : open.length === 1 ? open[0] : null;
    if (chosen) options.push(option, chosen);
  }
  return options;
}

// The listing and the start block, each zostart's own output: the page has
// the track's bytes and knows which records mark the start, so it lists the
// other records and the start records as two files of the same name. A
// track that is not whole is listed as it is, and its messages shown.
async function showListing(name, placements, serial) {
  const parts = placements
    ? [placements.filter((record) => !record.start), placements.filter((record) => record.start)]
    : null;
  const runs = [];
  for (const given of parts ?? [null]) {
    const files = programFiles();
    if (given) files.set(name, placementFile(given));
    runs.push(await runProgram('zostart', [name], files));
    if (serial !== state.serials.view) return false;
  }
  const [listing, start] = runs;
  $('listing').textContent = text(listing.stdout);
  const starts = parts ? parts[1].length : 0;
  if (!parts) {
    $('start-block').textContent = '(not split: the file holds fewer records than it announces; '
      + "zostart's whole output is above)";
  } else {
    $('start-block').textContent = starts ? text(start.stdout) : '(no startpos instance in this file)';
  }
  $('copy-start').disabled = !starts;
  setOutput('track-error', listing.stderr);
  if (listing.status !== 0) {
    $('listing').textContent += `\nzostart ended with exit status ${listing.status}.`;
  }
  return true;
}

// The placements whose model file is not open, by model name.
function missingModels(placements) {
  const open = new Set([...state.files.keys()].map(asciiLower));
  const missing = new Map();
  for (const record of placements ?? []) {
    if (record.start || open.has(asciiLower(`${record.model}.prm`))) continue;
    missing.set(record.model, (missing.get(record.model) ?? 0) + 1);
  }
  return missing;
}

function showMissing(missing, warnings) {
  const note = $('track-missing');
  if (!missing.size) {
    note.classList.add('hidden');
    return;
  }
  const names = [...missing].map(([model, count]) => `${model}.prm (${count} ${count === 1 ? 'placement' : 'placements'})`);
  note.replaceChildren();
  const line = document.createElement('p');
  line.textContent = `Not open: ${names.join(', ')}. Each of their placements is drawn as a magenta dart on the `
    + 'map and in the 3-D view. Open the models with the track (drop them on the page, or "open files…" '
    + 'under Files) to see them.';
  const said = document.createElement('pre');
  said.textContent = warnings;
  note.append(line, said);
  note.classList.remove('hidden');
}

function legendItem(list, swatch, label) {
  const item = document.createElement('li');
  const mark = document.createElement('span');
  mark.className = `swatch ${swatch.shape}`;
  mark.style.setProperty('--colour', swatch.colour);
  item.append(mark, label);
  list.append(item);
}

// What the map's and the 3-D view's colours, darts, dots and lines are:
// on the map each model has its colour (one per name, as zoscene draws it)
// and the start is green; in the 3-D view the models are themselves, and
// the start is a dart as a model that is not open is.
function showLegend(placements, missing, options) {
  const colourOf = (model) => $('track-map').querySelector(`polygon[data-model="${CSS.escape(model)}"]`)
    ?.getAttribute('fill') ?? '#888888';
  const starts = (placements ?? []).some((r) => r.start);
  for (const id of ['map-legend', 'view3d-legend']) {
    const list = $(id);
    const map = id === 'map-legend';
    list.replaceChildren();
    if (map) {
      const models = [...new Set((placements ?? []).filter((r) => !r.start && !missing.has(r.model)).map((r) => r.model))];
      for (const model of models.sort()) legendItem(list, { shape: 'area', colour: colourOf(model) }, model);
    }
    if (missing.size) legendItem(list, { shape: 'dart', colour: '#d000d0' }, 'a model that is not open');
    if (starts) legendItem(list, { shape: 'dart', colour: map ? '#00a000' : '#ff00ff' }, 'the start');
    if (options.includes('--pos-nodes')) legendItem(list, { shape: 'dot', colour: map ? '#e0b000' : '#ffd900' }, 'pos nodes');
    if (options.includes('--ai-nodes')) legendItem(list, { shape: 'line', colour: map ? '#00a0d0' : '#00ccff' }, 'AI nodes');
    legendItem(list, { shape: 'picked', colour: '#000000' }, map ? 'the placement picked' : 'the placement picked (a box round it)');
  }
}

// The map as the page shows it: each placement knows its model, and its
// hover text begins with the model and record number (cone #2).
function dressMap(svg, placements) {
  for (const record of placements ?? []) {
    const shape = svg.querySelector(`#placement-${record.number}`);
    if (!shape) continue;
    shape.dataset.model = record.model;
    const title = shape.querySelector('title');
    if (title) {
      const line = title.textContent.split('\n').filter((part) => part && !/^-+$/.test(part)).join('; ');
      title.textContent = `${record.model} #${record.number}: ${line.trim()}`;
    }
  }
}

export async function showTrack(name, serial) {
  const placements = placementsOf(name, state.files.get(name).bytes);
  state.picked = null;
  $('track-picked').textContent = 'Click a placement on the map to see its line here.';
  if (!await showListing(name, placements, serial)) return;
  if (has('zocheck')) await showChecked(['zocheck', '--track', name], serial);
  if (!has('zoscene')) return;
  const options = nodeFilesOf(name);
  const mapName = `${stemOf(name)}-map.svg`;
  const map = await runProgram('zoscene', [name, mapName, ...options], programFiles(mapName));
  if (serial !== state.serials.view) return;
  const svgBytes = map.changed.get(mapName);
  $('track-map').replaceChildren();
  const missing = missingModels(placements);
  if (map.status === 0 && svgBytes) {
    const svg = safeSvg(svgBytes);
    if (svg) {
      dressMap(svg, placements);
      $('track-map').append(svg);
    }
  }
  if (map.status !== 0) {
    $('track-error').textContent += text(map.stdout) + text(map.stderr);
    $('track-error').classList.remove('hidden');
  }
  // zoscene's own words on them (the start has no model file of its own).
  const warnings = text(map.stdout).split('\n').filter((line) => line.startsWith('Warning')).join('\n');
  showMissing(missing, warnings);
  showLegend(placements, missing, options);

  // The scene, with the sheet pictures of the first model that has them.
  const pattern = [...new Set((placements ?? []).map((record) => record.model))]
    .map((model) => sheetPatternOf(model)).find((found) => found);
  const glbName = `${stemOf(name)}.glb`;
  const sheets = pattern ? ['--sheet-images', pattern] : [];
  const scene = await runProgram('zoscene', [name, glbName, ...options, ...sheets], programFiles(glbName));
  if (serial !== state.serials.view) return;
  const glb = scene.changed.get(glbName);
  $('view3d-error').classList.add('hidden');
  if (!glb || scene.status !== 0) {
    $('view3d-part').classList.remove('hidden');
    $('view3d').classList.add('hidden');
    return;
  }
  await show3d(glb, name, serial, { heading: '3-D view (zoscene)', frame: 'placements' });
  $('view3d-legend').classList.remove('hidden');
}

// A placement clicked on the map: its line beside the map, the placement
// marked on the map and in the 3-D view.
export function pickPlacement(event) {
  const shape = event.target.closest('[id^="placement-"]');
  if (!shape) return;
  const number = Number(shape.id.slice('placement-'.length));
  for (const marked of $('track-map').querySelectorAll('.picked')) marked.classList.remove('picked');
  shape.classList.add('picked');
  state.picked = number;
  $('track-picked').textContent = shape.querySelector('title')?.textContent ?? `#${number}`;
  state.modelView?.mark(number);
}
