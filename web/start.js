'use strict';

// Runs first, from the page's head: the game's module is fetched and
// compiled while the terminal's script loads and the terminal is set up.
// page.js instantiates it for each run.
window.adivinaModule = WebAssembly.compileStreaming(fetch('adivina.wasm'));
