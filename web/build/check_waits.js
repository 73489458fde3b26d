'use strict';

// A build step: plays every dialogue case against the built module in
// Node and checks, at every wait for input, that each function on the
// stack is one the module was built to suspend (the list given). A
// function missing there would be cut out of the wait and the game would
// go wrong for a player, so the build fails instead; a listed function
// that is never on the stack fails it too, so that the list stays exact.
// Each case is played with its input one byte per read, so that the game
// waits at every place it can ask for more, and with all of it at once.
// The game must also write every byte the table says and end with status 0.
//
// Usage: node web/build/check_waits.js MODULE_DIR LIST
// (MODULE_DIR holds adivina.js, adivina.wasm and the names of its
// functions, adivina.js.symbols, from the link's --emit-symbol-map.)
const fs = require('node:fs');
const path = require('node:path');
const { Worker, isMainThread, workerData } = require('node:worker_threads');

const { readDialogueTable } = require('../tests/dialogue_table.js');

// Generous for a busy machine: the whole table takes well under a second.
const DEADLINE_MS = 60000;

// The names as the link reads them: it takes a . for a space, a # for an
// & and a ? for a comma in every name of the list.
function readList(file) {
  return fs.readFileSync(file, 'utf8').split('\n').map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((name) => name.replace(/\./g, ' ').replace(/#/g, '&').replace(/\?/g, ','));
}

// Function index to name. The map escapes some characters as \XX.
function readNames(file) {
  const names = new Map();
  for (const line of fs.readFileSync(file, 'latin1').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) {
      names.set(Number(line.slice(0, colon)), line.slice(colon + 1)
        .replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))));
    }
  }
  return names;
}

// Written at once, since the worker that finds a fault ends right away.
function fail(message) {
  fs.writeSync(2, `check_waits: ${message}\n`);
  process.exit(1);
}

async function check({ folder, listFile }) {
  const listed = new Set(readList(listFile));
  const names = readNames(path.join(folder, 'adivina.js.symbols'));
  const wasm = new WebAssembly.Module(fs.readFileSync(path.join(folder, 'adivina.wasm')));
  const createAdivina = require(path.resolve(folder, 'adivina.js'));
  const seen = new Set();
  Error.stackTraceLimit = Infinity;

  // The wasm functions on the stack, innermost first.
  const stack = () => [...new Error().stack.matchAll(/wasm-function\[(\d+)\]/g)]
    .map((match) => names.get(Number(match[1])) || `function ${match[1]}`);

  async function play(session, chunk) {
    const input = Buffer.from(session.input, 'latin1');
    let read = 0;
    let output = '';
    const game = await createAdivina({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then(receive);
        return {};
      },
      print: () => {},
      printErr: () => {},
      adivinaWrite(pointer, size) {
        output += Buffer.from(this.HEAPU8.subarray(pointer, pointer + size)).toString('latin1');
      },
      adivinaRead(pointer, size) {
        const frames = stack();
        const missing = frames.filter((name) => !listed.has(name));
        if (missing.length > 0) {
          // At once: with a function cut out of the wait, the game may
          // loop or write anything from here on.
          fail(`case ${session.name}: the game waits with these functions on the stack ` +
            `that are not in ${listFile}:\n  ${missing.join('\n  ')}\n` +
            `the whole stack, innermost first:\n  ${frames.join('\n  ')}`);
        }
        frames.forEach((name) => seen.add(name));
        // Later, as a player's line comes: the game must really suspend.
        return new Promise((resolve) => setImmediate(() => {
          const piece = input.subarray(read, Math.min(read + chunk, read + size));
          read += piece.length;
          this.HEAPU8.set(piece, pointer);
          resolve(piece.length);
        }));
      },
    });
    const status = await game.ccall('main', 'number', [], [], { async: true });
    if (output !== session.output || status !== 0) {
      fail(`case ${session.name}, ${chunk === 1 ? 'a byte' : 'all input'} per read: ` +
        `status ${status}, wrote ${JSON.stringify(output)}, ` +
        `expected ${JSON.stringify(session.output)}`);
    }
  }

  for (const session of readDialogueTable().cases) {
    await play(session, 1);
    await play(session, Infinity);
  }
  const unseen = [...listed].filter((name) => !seen.has(name));
  if (unseen.length > 0) {
    fail(`listed in ${listFile} but never on the stack while the game waits ` +
      `(renamed, or inlined into its caller?):\n  ${unseen.join('\n  ')}`);
  }
}

// The module runs in a worker, so that a game that never finishes can
// still be stopped.
if (isMainThread) {
  const [folder, listFile] = process.argv.slice(2);
  if (!folder || !listFile) {
    fail('usage: node web/build/check_waits.js MODULE_DIR LIST');
  }
  const worker = new Worker(__filename, { workerData: { folder, listFile } });
  const timer = setTimeout(() => {
    console.error(`check_waits: the dialogue cases did not finish within ${DEADLINE_MS / 1000} s`);
    worker.terminate();
    process.exitCode = 1;
  }, DEADLINE_MS);
  worker.on('error', (error) => {
    console.error(error);
    process.exitCode = 1;
  });
  worker.on('exit', (code) => {
    clearTimeout(timer);
    if (code !== 0) {
      process.exitCode = 1;
    }
  });
} else {
  check(workerData);
}
