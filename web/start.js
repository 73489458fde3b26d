'use strict';

// The page's build puts this in the page's head, ahead of everything the
// head loads, so that it runs as the page is read: the game's module is
// fetched and compiled while the rest of the page is read and drawn;
// page.js takes it for its runs, and after a failure asks for it again. A
// failure says, in the player's words, what really happened. Here too:
// the worker that keeps the page for offline, and the page's part in
// moving to a new release.
(function () {
  // The module's address changes with its bytes (the build names it), so
  // that whatever a browser or a host keeps, this page asks for its own.
  // Its size, from the build too, is what the loading bar measures.
  const ADDRESS = 'meta[name="adivina-module"]';
  const named = document.querySelector(ADDRESS);
  const MODULE = named.content;
  const BYTES = Number(named.dataset.bytes) || 0;
  // The loading bar shows from the page's first frame (the style sheet
  // shows it while the page is so marked); page.js takes it down.
  document.documentElement.dataset.loading = '';

  // The share of the module that has come, for whoever asks (page.js's
  // loading bar), and whether it came whole: the body counted as it
  // streams, on a copy of the response, so that a connection cut in the
  // middle is known for what it is in every engine (Firefox's compiler
  // calls it an abort), and no stream of the page's own is left failing
  // (Firefox reported a piped one's failure as an uncaught error).
  let progress = () => {};
  let received = 0;
  let whole = Promise.resolve(true);
  function count(response) {
    if (!response.body) {
      return;
    }
    received = 0;
    const reader = response.clone().body.getReader();
    whole = (async () => {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          return true;
        }
        received += value.length;
        if (BYTES) {
          progress(Math.min(received / BYTES, 1));
        }
      }
    })().catch(() => false);
  }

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
    count(response);
    try {
      // Streaming compilation, where the browser has it, insists on the
      // right content type; a host that sends another still serves the
      // right bytes.
      const type = response.headers.get('Content-Type') || '';
      const compiled = typeof WebAssembly.compileStreaming === 'function' &&
          type.split(';')[0].trim() === 'application/wasm'
        ? await WebAssembly.compileStreaming(response)
        : await WebAssembly.compile(await response.arrayBuffer());
      // A host that missed a file at the page's first visit failed the
      // worker's install too: now that it serves the game, the page is
      // kept for offline after all.
      if (again) {
        keepOffline();
      }
      return compiled;
    } catch (error) {
      if (!(await whole)) {
        throw failure('se cortó la conexión con el servidor');
      }
      throw failure(error instanceof WebAssembly.CompileError
        ? 'el juego llegó dañado'
        : 'el navegador no pudo preparar el juego');
    }
  }

  let first = compileGame(false);
  // page.js tells the player if this fails; the browser need not as well.
  first.catch(() => {});

  // Resolves to the compiled module: the first time, the one under way
  // since the page's head; after that, fetched and compiled afresh.
  // onProgress(share) is told how much of it has come, as it comes.
  window.adivinaLoad = (onProgress) => {
    progress = onProgress;
    if (first && received > 0 && BYTES) {
      onProgress(Math.min(received / BYTES, 1));
    }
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
  // compete with the page's. Registering again is harmless: a worker that
  // is there stays.
  const workers = 'serviceWorker' in navigator && location.protocol.startsWith('http')
    ? navigator.serviceWorker : null;
  function keepOffline() {
    if (workers) {
      workers.register('service-worker.js').catch(() => {});
    }
  }
  window.addEventListener('load', keepOffline);

  // A browser looks for a new release only as a page loads; a page left
  // open (a phone's, for days) asks the host when a run ends and when it
  // comes back into view. What the host has is installed beside this
  // release, which goes on serving the page's other tabs; a failed
  // install, tried again.
  window.adivinaLookForRelease = () => {
    if (workers) {
      workers.getRegistration().then((registration) => (registration ? registration.update() : keepOffline()))
        .catch(() => {});
    }
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      window.adivinaLookForRelease();
    }
  });

  // Calls back, perhaps more than once, when a newer release than this
  // page's is there: its worker installed and waiting for this release's
  // pages to close, or already in charge (another tab took it). The worker
  // that first serves the page is its own release's: the one it loaded
  // with, or, on a first visit, the one installed from the same host as
  // the page. A page that no worker serves (a reload that bypassed it) has
  // the host's release already.
  window.adivinaNewRelease = (callback) => {
    if (!workers) {
      return;
    }
    let own = workers.controller;
    workers.addEventListener('controllerchange', () => {
      if (own) {
        callback();
      }
      own = workers.controller;
    });
    // Once this copy of the page has a worker at all.
    workers.ready.then((registration) => {
      const waits = () => {
        if (workers.controller && registration.waiting && registration.active) {
          callback();
        }
      };
      registration.addEventListener('updatefound', () => {
        if (registration.installing) {
          registration.installing.addEventListener('statechange', waits);
        }
      });
      waits();
    });
  };

  // Loads the newer release: the worker waiting with it takes over first
  // (the page's other tabs go on with what they have loaded, each offered
  // the new release when its own run ends).
  window.adivinaTakeRelease = () => {
    workers.getRegistration().then((registration) => {
      const waiting = registration && registration.waiting;
      if (!waiting) {
        location.reload();
        return;
      }
      workers.addEventListener('controllerchange', () => location.reload());
      waiting.postMessage('take over');
    }).catch(() => location.reload());
  };
})();
