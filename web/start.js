'use strict';

// The page's build puts this in the page's head, ahead of everything the
// head loads, so that it runs as the page is read: the game's module is
// fetched and compiled while the style sheet loads and the rest of the
// page is read; page.js takes it for its runs, and after a failure asks
// for it again. A failure says, in the player's words, what really
// happened.
(function () {
  // The module's address changes with its bytes (the build names it), so
  // that whatever a browser or a host keeps, this page asks for its own.
  const ADDRESS = 'meta[name="adivina-module"]';
  const MODULE = document.querySelector(ADDRESS).content;

  function failure(reason) {
    const error = new Error(reason);
    error.name = 'AdivinaLoadError';
    return error;
  }

  // again: a try after a failure, which asks the host rather than the
  // browser's cache.
  async function compileGame(again) {
    if (typeof WebAssembly !== 'object') {
      throw failure('este navegador no ejecuta WebAssembly, que el juego necesita ' +
        '(puede que esté desactivado en sus ajustes)');
    }
    let response;
    try {
      response = await fetch(MODULE, again ? { cache: 'no-cache' } : {});
    } catch (error) {
      throw failure(location.protocol === 'file:'
        ? 'la página se abrió como archivo, y tiene que servirse desde un servidor web'
        : 'no hay conexión con el servidor');
    }
    if (!response.ok) {
      throw failure(`el servidor respondió ${response.status} al pedir el juego`);
    }
    try {
      // Streaming compilation, where the browser has it, insists on the
      // right content type; a host that sends another still serves the
      // right bytes.
      const type = response.headers.get('Content-Type') || '';
      return typeof WebAssembly.compileStreaming === 'function' &&
          type.split(';')[0].trim() === 'application/wasm'
        ? await WebAssembly.compileStreaming(response)
        : await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      if (error instanceof WebAssembly.CompileError) {
        throw failure('el juego llegó dañado');
      }
      throw failure(error instanceof TypeError
        ? 'se cortó la conexión con el servidor'
        : 'el navegador no pudo preparar el juego');
    }
  }

  let first = compileGame(false);
  // page.js tells the player if this fails; the browser need not as well.
  first.catch(() => {});

  // Resolves to the compiled module: the first time, the one under way
  // since the page's head; after that, fetched and compiled afresh.
  window.adivinaLoad = () => {
    const module = first || compileGame(true);
    first = null;
    return module;
  };

  // Resolves to true if the host now has another release of the page, one
  // that names another module: a page left open, or kept by the browser,
  // across a redeploy. Trying again is then loading the page afresh. False
  // when that cannot be known (no connection, a page opened as a file).
  window.adivinaOutdated = async () => {
    if (!location.protocol.startsWith('http')) {
      return false;
    }
    try {
      const response = await fetch(location.href, { cache: 'no-cache' });
      const page = new DOMParser().parseFromString(await response.text(), 'text/html');
      const named = page.querySelector(ADDRESS);
      return response.ok && named !== null && named.content !== MODULE;
    } catch (error) {
      return false;
    }
  };

  // Keeps the page's files, so that the game loads and plays offline after
  // one visit. Only over http(s), and where the browser allows it; once the
  // page has loaded, so that the worker's own fetches of the files do not
  // compete with the page's.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    });
  }
})();
