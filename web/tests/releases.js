'use strict';

// Copies of the built page on a test's host, and new releases of it made
// as the build makes them: what the browser tests of deploys share.
const fs = require('node:fs');
const path = require('node:path');

const { makeWorker } = require('../build/make_worker.js');
const { nameModule } = require('../build/name_module.js');
const { PAGE } = require('./browser.js');

const WORKER_TEMPLATE = path.join(__dirname, '..', 'service-worker.js');

// A copy of the built page under root/folder, as a deploy puts it there,
// in place of whatever was there.
function deploy(root, folder) {
  const target = path.join(root, folder);
  fs.rmSync(target, { recursive: true, force: true });
  fs.cpSync(PAGE, target, { recursive: true });
  return target;
}

// The module's file in a deployed page.
function moduleName(target) {
  return fs.readdirSync(target).find((name) => /^adivina.*\.wasm$/.test(name));
}

// WebAssembly's custom section: ignored by the engine, so the module
// plays as before with other bytes.
function customSection(text) {
  const name = Buffer.from('release');
  const body = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

// Changes the deployed page as a new release would (its page, its icon
// and its module), then names the module and writes the worker again the
// way the build does. Resolves to the module's new name.
function release(target, mark) {
  const index = path.join(target, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
    .replace('<title>', `<meta name="release" content="${mark}">\n<title>`));
  fs.appendFileSync(path.join(target, 'icon.svg'), `<!-- release ${mark} -->\n`);
  fs.appendFileSync(path.join(target, moduleName(target)), customSection(mark));
  nameModule(target);
  makeWorker(target, WORKER_TEMPLATE);
  return moduleName(target);
}

// Which release a page shows.
function pageRelease(page) {
  return page.evaluate(() => {
    const mark = document.querySelector('meta[name="release"]');
    return mark ? mark.content : 'first';
  });
}

module.exports = { deploy, release, moduleName, pageRelease };
