'use strict';

// A build step: names the game's module in the gathered page by a hash of
// its bytes, adivina-HASH.wasm, and writes that name where the page reads
// its module's address (its <meta name="adivina-module">), with its size,
// which the page's loading bar measures the download against. Browsers and
// hosts may keep a file for a while under its address; so that no page is
// ever paired with another release's module, each release's module has an
// address of its own. Run again on a page whose module has changed, it
// names it afresh.
//
// Usage: node web/build/name_module.js PAGE_DIR
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const MODULE = /^adivina(-[0-9a-f]{16})?\.wasm$/;
const ADDRESS = /<meta name="adivina-module"[^>]*>/g;

function nameModule(folder) {
  const modules = fs.readdirSync(folder).filter((name) => MODULE.test(name));
  if (modules.length !== 1) {
    throw new Error(`${folder} must hold one module, not ${modules.length}`);
  }
  const bytes = fs.readFileSync(path.join(folder, modules[0]));
  const name = `adivina-${crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16)}.wasm`;
  const index = path.join(folder, 'index.html');
  const html = fs.readFileSync(index, 'utf8');
  if ((html.match(ADDRESS) || []).length !== 1) {
    throw new Error(`${index} must name its module in one <meta name="adivina-module">`);
  }
  fs.renameSync(path.join(folder, modules[0]), path.join(folder, name));
  fs.writeFileSync(index, html.replace(ADDRESS,
    () => `<meta name="adivina-module" content="${name}" data-bytes="${bytes.length}">`));
  return name;
}

if (require.main === module) {
  const [folder] = process.argv.slice(2);
  if (!folder) {
    process.stderr.write('usage: node web/build/name_module.js PAGE_DIR\n');
    process.exit(1);
  }
  try {
    nameModule(folder);
  } catch (error) {
    process.stderr.write(`name_module: ${error.message}\n`);
    process.exit(1);
  }
}

module.exports = { nameModule };
