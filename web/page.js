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

  const term = window.AdivinaConsole.createConsole(document.getElementById('console'), {
    endButton: document.getElementById('end-input'),
    againButton: document.getElementById('again'),
    onRestart: startRun,
  });
  Object.defineProperty(state, 'waiting', { get: () => term.waiting });
  // What the game wrote is on the page as soon as it is written.
  Object.defineProperty(state, 'drawn', { get: () => true });

  // The module is fetched and compiled once, by start.js, which loads on
  // its own and may not have run yet; each run instantiates it afresh.
  function compiledGame() {
    if (window.adivinaModule) {
      return window.adivinaModule;
    }
    return new Promise((resolve, reject) => {
      const start = document.querySelector('script[src="start.js"]');
      start.addEventListener('load', () => resolve(window.adivinaModule));
      start.addEventListener('error', reject);
    });
  }

  function cannotLoad(error) {
    term.end();
    const reason = error && error.name === 'AdivinaLoadError'
      ? error.message
      : 'falta un archivo de la página en el servidor, o no hay conexión';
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
    }).then((game) => game.ccall('main', 'number', [], [], { async: true }))
      .then(ended, cannotLoad);
  }

  function ended(status) {
    state.status = status;
    state.ended = true;
    term.end();
    term.say(`[Fin de la partida: estado de salida ${status}.]\n` +
      '[Pulsa Intro para jugar otra vez.]\n');
  }

  startRun();
})();
