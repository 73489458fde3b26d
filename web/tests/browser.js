'use strict';

// What the browser tests and the benchmark share: a static server for a
// folder, on loopback, and Chromium driven by Playwright, with a record of
// every request the page made and every error its console showed.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

const BUILD = path.join(__dirname, '..', '..', 'build', 'web');
const PAGE = path.join(BUILD, 'page');

// Serves the files of root as any static server would: no special headers.
// Options: gzip (compress as a real host does, when the browser asks),
// wasmType (the content type for .wasm, as a host may get it wrong),
// firstScript (a test's script, which every page runs before its own),
// answer (a test's host: called with each request's path and the Node
// request and response, it answers as a host that fails or redirects
// would, and returns true, or returns false to leave it to the files;
// or resolves to either, as a slow host does),
// maxAge (seconds a browser may keep each file without asking again, as
// many hosts allow).
// Resolves to { origin, requests, bytesSent(), close() }, requests being
// every request that reached the host: its path and query, and what asked
// (Sec-Fetch-Dest: document, script, empty for a fetch; serviceworker for
// the worker's own script).
function serve(root, {
  gzip = false, wasmType = TYPES['.wasm'], firstScript = null, answer = () => false, maxAge = null,
} = {}) {
  let sent = 0;
  const requests = [];
  const types = { ...TYPES, '.wasm': wasmType };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push({ path: url.pathname + url.search, dest: request.headers['sec-fetch-dest'] });
    Promise.resolve(answer(url.pathname, request, response)).then((answered) => {
      if (!answered) {
        serveFile(url, request, response);
      }
    });
  });
  function serveFile(url, request, response) {
    if (firstScript && url.pathname === '/test-first.js') {
      response.writeHead(200, { 'Content-Type': TYPES['.js'] });
      response.end(firstScript);
      return;
    }
    const name = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = path.join(root, name);
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) {
      file = path.join(file, 'index.html');
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      if (firstScript && path.extname(file) === '.html') {
        body = Buffer.from(String(body).replace('<script', '<script src="/test-first.js"></script>\n<script'));
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
      if (maxAge !== null) {
        headers['Cache-Control'] = `max-age=${maxAge}`;
      }
      if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = zlib.gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      sent += body.length;
      response.writeHead(200, headers);
      response.end(body);
    });
  }
  return new Promise((resolve) => {
    server.keepAliveTimeout = 100;
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        bytesSent: () => sent,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Runs in the page before its own scripts: keeps every error the page
// does not handle itself, and every console error, for the test to read.
const RECORDER = `'use strict';
window.pageErrors = [];
const unhandled = (event, what) => setTimeout(() => {
  if (!event.defaultPrevented) {
    window.pageErrors.push(String(what));
  }
});
window.addEventListener('error', (event) => unhandled(event, event.message));
window.addEventListener('unhandledrejection', (event) => unhandled(event, event.reason));
const consoleError = console.error;
console.error = (...words) => {
  window.pageErrors.push(words.join(' '));
  consoleError.apply(console, words);
};
`;

// Debian's Chromium, or the one a setting names.
function chromiumPath() {
  const candidates = [process.env.CHROMIUM, '/usr/lib/chromium/chromium', '/usr/bin/chromium']
    .filter(Boolean);
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) {
    throw new Error('Chromium not found: install Debian\'s chromium, or set CHROMIUM');
  }
  return found;
}

const CHROMIUM_ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Chromium will not start as root with its sandbox on.
  ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])];

async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: CHROMIUM_ARGS, timeout: 60000 });
}

// A browser with a profile of its own on disk, as a player's is: service
// workers and installability need one. Resolves to a Playwright context;
// its folder goes when it closes.
async function launchPersistent() {
  const folder = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'adivina-profile-'));
  const context = await chromium.launchPersistentContext(folder, {
    executablePath: chromiumPath(), headless: true, args: CHROMIUM_ARGS, timeout: 60000,
  });
  // The browser may still be writing there as it closes.
  context.on('close', () => setTimeout(() => fs.rm(folder,
    { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }, () => {}), 100));
  return context;
}

// A phone as Chromium emulates one: small, touch, mobile layout.
const PHONE = { viewport: { width: 360, height: 640 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const DESKTOP = { viewport: { width: 1000, height: 700 } };

// Records a page's requests to anywhere but origin and its console's
// errors, for the test to check.
function watch(page, origin) {
  const foreign = [];
  const errors = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(`${origin}/`)) {
      foreign.push(request.url());
    }
  });
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return { foreign, errors };
}

// A page in a context of its own (a viewport size, or a device such as
// PHONE), watched as above.
async function openPage(browser, origin, device = DESKTOP) {
  const options = device.viewport ? device : { viewport: device };
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on('close', () => context.close().catch(() => {}));
  page.setDefaultTimeout(20000);
  return { page, ...watch(page, origin) };
}

module.exports = {
  serve, launch, launchPersistent, openPage, watch, chromiumPath, CHROMIUM_ARGS, RECORDER,
  PHONE, DESKTOP, BUILD, PAGE,
};
