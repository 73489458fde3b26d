'use strict';

// The game's page: each run is a new instance of the game's WebAssembly
// module (so its generator starts afresh, at 42), talking to the console
// through standard input and output. window.adivina is for tests and for
// scripts that drive the page.
(function () {
  const state = {
    output: '',    // every byte the game has written in this run
    ended: false,
    status: null,  // the exit status, once ended
    runs: 0,
  };
  window.adivina = state;

  // The runtime reports the game's exit by throwing, which, when the game
  // has waited for input, escapes as a rejected promise (or, in some
  // browsers, as an uncaught exception): it is no error.
  const isExit = (reason) => reason && reason.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) {
      event.preventDefault();
    }
  });
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) {
      event.preventDefault();
    }
  });

  const term = window.AdivinaConsole.createConsole(document.getElementById('console'), {
    endButton: document.getElementById('end-input'),
    againButton: document.getElementById('again'),
    onRestart: startRun,
  });
  Object.defineProperty(state, 'waiting', { get: () => term.waiting });
  // What the game wrote is on the page as soon as it is written.
  Object.defineProperty(state, 'drawn', { get: () => true });

  // The module is fetched and compiled once (start.js began that in the
  // page's head); each run instantiates it afresh.
  const compiledGame = () => window.adivinaModule;

  function cannotLoad(error) {
    term.end();
    const reason = error && error.name === 'AdivinaLoadError'
      ? error.message
      : 'no llegó adivina.js: falta en el servidor, o no hay conexión';
    term.say(`[No se pudo cargar el juego: ${reason}.]\n`);
  }

  function startRun() {
    state.output = '';
    state.ended = false;
    state.status = null;
    state.runs += 1;
    term.start();
    if (typeof window.createAdivina !== 'function') {
      cannotLoad(null);
      return;
    }
    window.createAdivina({
      instantiateWasm(imports, receive) {
        compiledGame()
          .then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receive(instance), cannotLoad);
        return {};
      },
      print: () => {},
      printErr: () => {},
      // Each chunk the game flushes, in one call: it has flushed because it
      // is about to wait, or at a line end, or at its exit.
      adivinaWrite(pointer, size) {
        const bytes = this.HEAPU8.slice(pointer, pointer + size);
        for (let i = 0; i < bytes.length; i += 8192) {
          state.output += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
        }
        term.write(bytes);
      },
      adivinaRead(pointer, size) {
        return term.read(size).then((bytes) => {
          if (bytes === null) {
            return 0;
          }
          this.HEAPU8.set(bytes, pointer);
          return bytes.length;
        });
      },
      onExit(status) {
        state.status = status;
        state.ended = true;
        term.end();
        term.say(`[Fin de la partida: estado de salida ${status}.]\n` +
          '[Pulsa Intro para jugar otra vez.]\n');
      },
    }).catch(cannotLoad);
  }

  startRun();
})();
