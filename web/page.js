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

  function failure(reason) {
    const error = new Error(reason);
    error.name = 'AdivinaLoadError';
    return error;
  }

  // The compiled module, which each run instantiates afresh. The page's
  // head compiles it as early as it can (start.js, which the build puts
  // there); a failure is not kept, so that the next run asks the host
  // again.
  let module = null;
  function compiledGame() {
    if (!module) {
      module = window.adivinaLoad();
      module.catch(() => {
        module = null;
      });
    }
    return module;
  }

  // Nothing to play: the run ends as a shell's does for a program it
  // could not start, with status 127, and Enter or the button tries again.
  function cannotStart(error) {
    const reason = error && error.name === 'AdivinaLoadError'
      ? error.message
      : 'el navegador no pudo poner en marcha el juego';
    term.end();
    term.say(`[No se pudo cargar el juego: ${reason}.]\n` +
      '[Pulsa Intro para intentarlo otra vez.]\n');
    state.status = 127;
    state.ended = true;
  }

  function startRun() {
    state.output = '';
    state.ended = false;
    state.status = null;
    state.runs += 1;
    term.start();
    compiledGame().then((compiled) => play(window.createAdivina, compiled))
      .then(ended, cannotStart);
  }

  // A run of the game; resolves to its exit status.
  function play(createAdivina, compiled) {
    // The game's bytes as state.output keeps them, a character each. The
    // browser's windows-1252 decoder does that many times faster than
    // String.fromCharCode over a long paste's output; it reads some bytes
    // from 0x80 to 0x9F otherwise (none is in the game's texts), so a
    // chunk holding one is built the slow way.
    const windows1252 = new TextDecoder('windows-1252');
    function asCharacters(bytes) {
      const text = windows1252.decode(bytes);
      if (!/[^\0-\xff]/.test(text)) {
        return text;
      }
      let characters = '';
      for (let i = 0; i < bytes.length; i += 8192) {
        characters += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return characters;
    }
    return createAdivina({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance),
          (error) => cannotStart(error instanceof WebAssembly.LinkError
            ? failure('adivina.js y adivina.wasm son de dos versiones distintas del juego')
            : error));
        return {};
      },
      print: () => {},
      printErr: () => {},
      // Each chunk the game flushes, in one call: it has flushed because it
      // is about to wait, or at a line end, or at its exit. Read in place,
      // not copied: the console is done with it before the game runs on.
      adivinaWrite(pointer, size) {
        const bytes = this.HEAPU8.subarray(pointer, pointer + size);
        state.output += asCharacters(bytes);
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
    }).then((game) => game.ccall('main', 'number', [], [], { async: true }));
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
