'use strict';

// What the browser tests and the benchmark share: a static server for a
// folder, on loopback, and Chromium driven by Playwright, with a record of
// every request the page made and every error its console showed.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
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
// Resolves to { origin, bytesSent(), close() }.
function serve(root) {
  let sent = 0;
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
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
      sent += body.length;
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        bytesSent: () => sent,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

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

async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  // Chromium will not start as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args, timeout: 60000 });
}

// A page of the browser, recording requests to anywhere but origin and the
// console's errors, for the test to check.
async function openPage(browser, origin, viewport = { width: 1000, height: 700 }) {
  const page = await browser.newPage({ viewport });
  page.setDefaultTimeout(20000);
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
  return { page, foreign, errors };
}

module.exports = { serve, launch, openPage, BUILD, PAGE };
