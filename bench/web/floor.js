'use strict';

// The benchmark's floor: the game's console with no game behind it. It
// writes the game's opening texts, then echoes each piece of input it
// reads, so that what is measured on the game's page beyond this is the
// game's own cost.
(function () {
  const term = window.AdivinaConsole.createConsole(document.getElementById('console'));
  const state = { output: '', ended: false, status: null };
  window.adivina = state;
  Object.defineProperty(state, 'waiting', { get: () => term.waiting });
  Object.defineProperty(state, 'drawn', { get: () => true });

  function write(text) {
    state.output += text;
    term.write(new TextEncoder().encode(text));
  }

  term.start();
  write('Yo he pensado unvalor entre 1 y 1000. \nPuedes acertar mi numero?\n' +
    'Porfavor, escribe tu primer numero.\n? ');
  (async () => {
    for (;;) {
      const bytes = await term.read(1 << 16);
      if (bytes === null) {
        break;
      }
      write(String.fromCharCode.apply(null, bytes));
    }
    state.status = 0;
    state.ended = true;
    term.end();
  })();
})();
