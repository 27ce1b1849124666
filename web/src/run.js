// Running a program: the form of each program, the command line, and the
// result panel that shows a run (or why a command was not run).
import { isImage, kindOf, kPrograms } from './facts.js';
import { kForms } from './forms.js';
import { runProgram, splitWords } from './runner.js';
import { $, programFiles, state, text } from './state.js';
import { takeChanges } from './files.js';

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

export async function runAndShow(program, args) {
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
  const none = state.files.size === 0 && run.status !== 0 && args.length > 0;
  $('result-note').textContent = none ? kOpenFirst : '';
  $('result-note').classList.toggle('hidden', !none);
  takeChanges(run.changed);
  state.lastRun = { program, args, elapsed, ...run };
  document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
  countResult();
  return run;
}

// The shell's redirections and pipes, which the page has no use for: a
// program's output is shown, and a file it writes is listed under Files.
const kRedirections = ['>', '>>', '<', '|', '2>', '&>', '2>&1', '&&', ';'];

export async function runCommandLine() {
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
  const redirection = args.find((word) => kRedirections.includes(word) || /^\d?>/.test(word));
  if (redirection) {
    showRefusal(`Not run: the page runs one program, without the shell's redirections and pipes ("${redirection}"): `
      + 'its output is shown below, and a file it writes is listed under Files to download.');
    return;
  }
  await runAndShow(program, args);
}

// ---- The form of each program ----

function fileOptions(select, kinds) {
  const keep = select.value;
  select.replaceChildren();
  for (const name of state.files.keys()) {
    if (isImage(name)) continue;
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    if (!kinds.includes(kindOf(name))) option.textContent += ' (other kind)';
    select.append(option);
  }
  // The form's file follows the selected file when it is of the form's
  // kind; else it stays, or is the first open file of that kind.
  const selected = state.selected;
  const fits = (name) => name && state.files.has(name) && kinds.includes(kindOf(name));
  const first = [...state.files.keys()].find(fits);
  if (fits(selected)) select.value = selected;
  else if (fits(keep)) select.value = keep;
  else if (first) select.value = first;
  else if ([...select.options].some((option) => option.value === keep)) select.value = keep;
}

export function refreshFileFields() {
  for (const select of $('fields').querySelectorAll('select[data-kinds]')) {
    fileOptions(select, select.dataset.kinds.split(','));
  }
}

export async function showForm() {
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
  if (!state.usage.has(program)) {
    const help = kForms[program].help ?? text((await runProgram(program, [], new Map())).stdout);
    state.usage.set(program, help);
  }
  if ($('program').value === program) $('help').textContent = state.usage.get(program);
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

export async function runForm() {
  const program = $('program').value;
  if (kForms[program].fields.some((field) => field.kinds) && !state.files.size) {
    showRefusal(`Not run: ${program} works on a file. ${kOpenFirst}`);
    return;
  }
  const args = formArguments();
  $('command').value = [program, ...args].map(quote).join(' ');
  await runAndShow(program, args);
}

export function setUpPrograms() {
  for (const program of kPrograms) {
    const option = document.createElement('option');
    option.value = program;
    option.textContent = `${program} - ${kForms[program].title}`;
    $('program').append(option);
  }
}
