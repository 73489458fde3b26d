'use strict';

// The game's page: each run is a new instance of the game's WebAssembly
// module (so its generator starts afresh, at 42), talking to the terminal
// through standard input and output. window.adivina is for tests and for
// scripts that drive the page.
(function () {
  const screen = document.getElementById('terminal');
  const state = {
    output: '',    // every byte the game has written in this run
    ended: false,
    status: null,  // the exit status, once ended
    runs: 0,
  };
  window.adivina = state;

  // The runtime reports the game's exit by throwing, which, when the game
  // has waited for input, escapes as a rejected promise: it is no error.
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') {
      event.preventDefault();
    }
  });

  const term = window.AdivinaConsole.createConsole(screen, {
    onEnterAfterEnd: startRun,
  });
  state.terminal = term.terminal;
  Object.defineProperty(state, 'waiting', { get: () => term.waiting });
  Object.defineProperty(state, 'drawn', { get: () => term.drawn });

  // The module is fetched and compiled once (start.js began that before
  // the terminal loaded); each run instantiates it afresh.
  const compiledGame = () => window.adivinaModule;

  // Opened from a file rather than a web server, say, the module cannot
  // be fetched.
  function cannotLoad(error) {
    term.end();
    term.say(`[No se pudo cargar el juego: ${error}.]\r\n` +
      '[La página tiene que servirse desde un servidor web.]\r\n');
  }

  function startRun() {
    state.output = '';
    state.ended = false;
    state.status = null;
    state.runs += 1;
    term.start();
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
        // Two short lines, which fit a phone's width.
        term.say(`\x1b[2m[Fin de la partida: estado de salida ${status}.]\r\n` +
          '[Pulsa Intro para jugar otra vez.]\x1b[0m\r\n');
      },
    }).catch(cannotLoad);
  }

  startRun();
})();
