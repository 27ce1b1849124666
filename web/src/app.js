// The page of the browser edition: the open files (files.js), a view of
// the selected one (view.js: a model, model.js; a track, track.js), a form
// per program and a command line (run.js). Every run goes through
// runner.js; every module keeps what it knows in the one state (state.js).
import { kPrograms, kVersion } from './facts.js';
import { kForms } from './forms.js';
import { compiledModule } from './runner.js';
import { SpecDrawing } from './draw.js';
import { openFiles, openSample, renderFiles } from './files.js';
import { addDrawnLine, applySpecs, fitLabels, rotateDrawnLine, specsChanged, toggleFullLayout } from './model.js';
import { runCommandLine, runForm, setUpPrograms, showForm } from './run.js';
import { $, downloadBytes, showMessage, state } from './state.js';
import { safeSvg } from './svg.js';
import { pickPlacement } from './track.js';
import { showView } from './view.js';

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

function setUp() {
  // The one hook of the browser tests and the benchmark.
  window.zotoolsPage = { state, programs: kPrograms, forms: kForms, version: kVersion, safeSvg };
  $('version').textContent = `version ${kVersion}`;
  setUpPrograms();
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
  $('sample-model').addEventListener('click', () => openSample('model'));
  $('sample-track').addEventListener('click', () => openSample('track'));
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
  $('specs').addEventListener('input', specsChanged);
  $('spec-apply').addEventListener('click', applySpecs);
  $('layout-full').addEventListener('click', toggleFullLayout);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && $('layout-part').classList.contains('full')) toggleFullLayout();
  });
  new ResizeObserver(() => fitLabels()).observe($('layout'));
  state.drawing = new SpecDrawing({ container: $('layout'), status: $('draw-status'), rotate: $('draw-rot'),
    grid: $('draw-grid'), onLine: addDrawnLine });
  $('draw-rot').addEventListener('change', rotateDrawnLine);
  $('layout-download').addEventListener('click', () => {
    if (state.layout) downloadBytes(state.layout.name, state.layout.bytes, 'image/svg+xml');
  });
  $('copy-start').addEventListener('click', copyStartBlock);
  $('track-map').addEventListener('click', pickPlacement);
  showForm();
  renderFiles();
  showView();
  // Interactive once the module is compiled: every run after that only
  // instantiates it.
  compiledModule().then(() => {
    state.readyAt = performance.now();
    document.body.dataset.ready = 'true';
  }, (error) => showMessage(`The programs could not be loaded in this browser: ${error.message}`, { error: true }));
}

setUp();
