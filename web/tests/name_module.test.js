'use strict';

// The build's naming of the module (web/build/name_module.js): each
// release's module under a name of its own, taken from its bytes, so that
// no browser or host can pair a page with another release's module.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const { nameModule } = require('../build/name_module.js');

// WebAssembly's custom section, which the engine ignores: another module
// with the same code.
function customSection(text) {
  const name = Buffer.from('release');
  const body = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}
const MODULE = Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);
const OTHER = Buffer.concat([MODULE, customSection('other')]);

// A gathered page as the build leaves it before naming: its page, which
// names adivina.wasm, and the module. Resolves to what the naming did.
function named(bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-name-'));
  try {
    fs.writeFileSync(path.join(folder, 'index.html'),
      '<!DOCTYPE html>\n<meta name="adivina-module" content="adivina.wasm">\n<title>t</title>\n');
    fs.writeFileSync(path.join(folder, 'adivina.wasm'), bytes);
    const name = nameModule(folder);
    const files = fs.readdirSync(folder).sort();
    const page = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
    return { name, files, page };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

describe('the module\'s name', () => {
  it('is its own for every module, and the same for the same bytes', () => {
    const one = named(MODULE);
    const again = named(MODULE);
    const other = named(OTHER);
    assert.match(one.name, /^adivina-[0-9a-f]{16}\.wasm$/);
    assert.equal(again.name, one.name);
    assert.notEqual(other.name, one.name);
  });

  it('is where the page reads it, and is the only module in the folder', () => {
    for (const bytes of [MODULE, OTHER]) {
      const { name, files, page } = named(bytes);
      assert.deepEqual(files, [name, 'index.html'].sort());
      const meta = /<meta name="adivina-module"[^>]*>/.exec(page)[0];
      assert.match(meta, new RegExp(`content="${name.replace('.', '\\.')}"`));
      assert.match(meta, new RegExp(`data-bytes="${bytes.length}"`));
    }
  });

  it('is taken afresh from a module that changed after it was named', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-name-'));
    try {
      fs.writeFileSync(path.join(folder, 'index.html'), '<meta name="adivina-module" content="adivina.wasm">\n');
      fs.writeFileSync(path.join(folder, 'adivina.wasm'), MODULE);
      const first = nameModule(folder);
      fs.appendFileSync(path.join(folder, first), customSection('second'));
      const second = nameModule(folder);
      assert.notEqual(second, first);
      assert.equal(second, named(Buffer.concat([MODULE, customSection('second')])).name);
      assert.deepEqual(fs.readdirSync(folder).sort(), [second, 'index.html'].sort());
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
