// Runs one program of the suite as a process would run: a fresh instance of
// the module for every run (the programs keep their state in globals and
// expect to start clean), the open files written into that instance's own
// in-memory file system, the program's standard output and error kept byte
// for byte, and every file that the run created or changed handed back.
import createZotools from 'zotools-core';
import wasmBytes from 'zotools-core.wasm';

const kWorkFolder = '/work';

// Compiled once; each run only instantiates it.
let compiled = null;
export function compiledModule() {
  if (!compiled) compiled = WebAssembly.compile(wasmBytes);
  return compiled;
}

function concat(chunks, length) {
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// A byte sink for one standard stream.
function byteSink() {
  const chunks = [];
  let current = new Uint8Array(4096);
  let used = 0;
  let total = 0;
  return {
    put(code) {
      if (code === null) return;  // a flush
      if (used === current.length) {
        chunks.push(current);
        current = new Uint8Array(current.length * 2);
        used = 0;
      }
      current[used++] = code & 0xff;
      total++;
    },
    bytes() { return concat([...chunks, current.subarray(0, used)], total); },
  };
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Runs `program` with `args` in a folder that holds `files` (a Map from
// name to Uint8Array). Resolves to { status, stopped, stdout, stderr, changed },
// where stdout and stderr are Uint8Arrays and `changed` maps the name of
// every file created or changed by the run to its new bytes.
export async function runProgram(program, args, files) {
  const module = await compiledModule();
  const stdout = byteSink();
  const stderr = byteSink();
  const instance = await createZotools({
    noInitialRun: true,
    thisProgram: program,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((made) => receive(made, module));
      return {};
    },
    stdin: () => null,
    stdout: stdout.put,
    stderr: stderr.put,
    print: () => {},
    printErr: () => {},
  });
  const fs = instance.FS;
  fs.mkdir(kWorkFolder);
  for (const [name, bytes] of files) fs.writeFile(`${kWorkFolder}/${name}`, bytes);
  fs.chdir(kWorkFolder);

  // A program that the module had to stop (out of memory, say) has no exit
  // status: `status` is null and `stopped` says why.
  let status = null;
  let stopped = null;
  try {
    status = instance.callMain(args);
  } catch (error) {
    if (error && typeof error.status === 'number') status = error.status;
    else stopped = String(error && error.message ? error.message : error);
  }

  // A file the run created has the permission bits the module's own umask
  // gave it; the page reads it whatever they are.
  fs.ignorePermissions = true;
  const changed = new Map();
  for (const name of fs.readdir(kWorkFolder)) {
    if (name === '.' || name === '..') continue;
    const path = `${kWorkFolder}/${name}`;
    if (!fs.isFile(fs.stat(path).mode)) continue;
    const bytes = fs.readFile(path);
    const before = files.get(name);
    if (!before || !sameBytes(before, bytes)) changed.set(name, bytes);
  }
  return { status, stopped, stdout: stdout.bytes(), stderr: stderr.bytes(), changed };
}

// Splits a command line into words as a POSIX shell does for plain words,
// 'single' and "double" quotes and backslash escapes; no variables, globs or
// redirections. Throws an Error with a message for an unclosed quote.
export function splitWords(line) {
  const words = [];
  let word = null;
  let i = 0;
  const add = (text) => { word = (word ?? '') + text; };
  while (i < line.length) {
    const c = line[i];
    if (c === ' ' || c === '\t' || c === '\n') {
      if (word !== null) words.push(word);
      word = null;
      i++;
    } else if (c === "'") {
      const end = line.indexOf("'", i + 1);
      if (end < 0) throw new Error('unclosed single quote');
      add(line.slice(i + 1, end));
      i = end + 1;
    } else if (c === '"') {
      let text = '';
      i++;
      while (i < line.length && line[i] !== '"') {
        if (line[i] === '\\' && i + 1 < line.length && '"\\$`\n'.includes(line[i + 1])) {
          text += line[i + 1];
          i += 2;
        } else {
          text += line[i++];
        }
      }
      if (i >= line.length) throw new Error('unclosed double quote');
      add(text);
      i++;
    } else if (c === '\\' && i + 1 < line.length) {
      add(line[i + 1]);
      i += 2;
    } else {
      add(c);
      i++;
    }
  }
  if (word !== null) words.push(word);
  return words;
}
