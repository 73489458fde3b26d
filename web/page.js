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

  // What Enter and the button do once a run has ended: start another, or,
  // on a page of an older release than the host's, load the page afresh.
  let next = startRun;
  const byId = (id) => document.getElementById(id);
  const term = window.AdivinaConsole.createConsole(byId('console'), {
    sendButton: byId('send'),
    endButton: byId('end-input'),
    confirmEnd: { dialog: byId('end-confirm'), yes: byId('end-yes'), no: byId('end-no') },
    againButton: byId('again'),
    controls: byId('controls'),
    onRestart: () => next(),
  });

  // The notes say what the player can do on the device in hand: a touch
  // screen has no Intro key, only the button the note names (the header's
  // words follow the same media query, in the style sheet).
  const touch = window.matchMedia('(hover: none) and (pointer: coarse)');
  const AGAIN = 'Jugar otra vez';
  const RETRY = 'Intentarlo otra vez';
  const NEWER = 'Cargar la versión nueva';
  const action = (label, doing) => (touch.matches ? `toca «${label}»` : `pulsa Intro para ${doing}`);
  const todo = (label, doing) => {
    const words = action(label, doing);
    return `[${words[0].toUpperCase()}${words.slice(1)}.]\n`;
  };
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
  // again. While it loads, the console says so (heard, through the log),
  // and the loading bar, there from the page's first frame, shows how far
  // it has come.
  let module = null;
  const bar = byId('loading');
  function compiledGame() {
    if (!module) {
      term.say('[Cargando el juego…]\n', { passing: true });
      document.documentElement.dataset.loading = '';
      bar.removeAttribute('value');
      module = window.adivinaLoad((fraction) => {
        bar.value = fraction;
      });
      const loaded = () => {
        delete document.documentElement.dataset.loading;
      };
      module.then(loaded, () => {
        loaded();
        module = null;
      });
    }
    return module;
  }

  // Nothing to play: the run ends as a shell's does for a program it
  // could not start, with status 127, and Enter or the button tries again
  // (or, where the page is older than the host's, loads the new one).
  async function cannotStart(error) {
    // A module that compiled but would not start is no better next time.
    module = null;
    document.documentElement.dataset.failed = '';
    if (await window.adivinaOutdated()) {
      next = () => location.reload();
      term.end(NEWER);
      term.say('[No se pudo cargar el juego: esta página es de una versión anterior a la del servidor.]\n' +
        todo(NEWER, 'cargar la versión nueva'));
    } else {
      const reason = error && error.name === 'AdivinaLoadError'
        ? error.message
        : 'el navegador no pudo poner en marcha el juego';
      term.end(RETRY);
      term.say(`[No se pudo cargar el juego: ${reason}.]\n${todo(RETRY, 'intentarlo otra vez')}`);
    }
    state.status = 127;
    state.ended = true;
  }

  function startRun() {
    delete document.documentElement.dataset.failed;
    state.output = '';
    state.ended = false;
    state.status = null;
    state.runs += 1;
    term.start();
    // A run ends once: a failure to start may be seen twice (the glue's
    // own promise may reject after the page caught the error).
    const run = state.runs;
    let over = false;
    const once = (handle) => (value) => {
      if (!over && run === state.runs) {
        over = true;
        handle(value);
      }
    };
    compiledGame().then((compiled) => play(window.createAdivina, compiled, once(cannotStart)))
      .then(once(ended), once(cannotStart));
  }

  // A run of the game; resolves to its exit status. Whatever goes wrong
  // before the game's own code runs (a module that is not the game: empty,
  // of another release, a wrong upload) goes to notStarted.
  function play(createAdivina, compiled, notStarted) {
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
    // The module compiled, but the page's glue cannot start it.
    const notTheGame = () => notStarted(failure('lo que envió el servidor no es el juego de esta página'));
    return createAdivina({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance))
          .catch(notTheGame);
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

  // A new release the host has put up while this page is open: its
  // worker waits for this page, or has taken over from another tab. It is
  // offered once a run has ended, where taking it loses no game; found
  // after the end's note has said what Enter does, it is what Enter then
  // loads, and the page says so, in words that agree with that note.
  let newer = false;
  window.adivinaNewRelease(() => {
    if (!newer) {
      newer = true;
      if (state.ended && next === startRun) {
        next = window.adivinaTakeRelease;
        term.say(`[Hay una versión nueva del juego: se cargará al ${state.status === 127 ? 'intentarlo' : 'jugar'} otra vez.]\n`);
      }
    }
  });

  // The end of a run, with its status, the words a shell would give on a
  // desktop; and the moment to ask the host for a new release.
  function ended(status) {
    state.status = status;
    state.ended = true;
    const over = touch.matches ? '[Fin de la partida.]\n' : `[Fin de la partida: estado de salida ${status}.]\n`;
    if (newer) {
      next = window.adivinaTakeRelease;
      term.end(NEWER);
      term.say(`${over}[Hay una versión nueva del juego: ${action(NEWER, 'cargarla')}.]\n`);
    } else {
      term.end(AGAIN);
      term.say(over + todo(AGAIN, 'jugar otra vez'));
    }
    window.adivinaLookForRelease();
  }

  startRun();
})();
