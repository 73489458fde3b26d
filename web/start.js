'use strict';

// Runs as soon as it arrives, before the page has been read to its end:
// the game's module, which the page's head has the browser fetch at once,
// is compiled while the other scripts load and run; page.js instantiates
// it for each run. A failure says, in the player's words, what really
// happened.
(function () {
  function failure(reason) {
    const error = new Error(reason);
    error.name = 'AdivinaLoadError';
    return error;
  }

  async function compileGame() {
    let response;
    try {
      response = await fetch('adivina.wasm');
    } catch (error) {
      throw failure(location.protocol === 'file:'
        ? 'la página se abrió como archivo, y tiene que servirse desde un servidor web'
        : 'no hay conexión con el servidor');
    }
    if (!response.ok) {
      throw failure(`el servidor respondió ${response.status} al pedir adivina.wasm`);
    }
    try {
      // Streaming compilation insists on the right content type; a host
      // that sends another still serves the right bytes.
      const type = response.headers.get('Content-Type') || '';
      return type.split(';')[0].trim() === 'application/wasm'
        ? await WebAssembly.compileStreaming(response)
        : await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      throw failure(error instanceof WebAssembly.CompileError
        ? 'adivina.wasm llegó dañado'
        : 'se cortó la conexión con el servidor');
    }
  }

  window.adivinaModule = compileGame();
  // page.js tells the player if this fails; the browser need not as well.
  window.adivinaModule.catch(() => {});

  // Keeps the page's files, so that the game loads and plays offline after
  // one visit. Only over http(s), and where the browser allows it.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
})();
