'use strict';

// Runs first, from the page's head: the game's module is fetched and
// compiled while the terminal's script loads and the terminal is set up.
// page.js instantiates it for each run.
window.adivinaModule = WebAssembly.compileStreaming(fetch('adivina.wasm'));
// page.js tells the player if this fails; the browser need not as well.
window.adivinaModule.catch(() => {});
