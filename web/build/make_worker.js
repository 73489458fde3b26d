'use strict';

// A build step: writes the page's service worker into the gathered page,
// with the list of the page's files, each with its SHA-256 for the
// browser to check (as a Subresource Integrity string), and a cache name
// made from them all, so that every deploy with other bytes gets a cache
// of its own.
//
// Usage: node web/build/make_worker.js PAGE_DIR TEMPLATE
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes);

function makeWorker(folder, template) {
  const names = fs.readdirSync(folder).filter((name) => name !== 'service-worker.js').sort();
  let entries = '';
  const all = sha256('');
  for (const name of names) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const integrity = `sha256-${sha256(bytes).digest('base64')}`;
    all.update(`${name} ${sha256(bytes).digest('hex')}\n`);
    // The page's own address is its folder's, with index.html's bytes.
    if (name === 'index.html') {
      entries += `\n  ['./', '${integrity}'],`;
    }
    entries += `\n  ['${name}', '${integrity}'],`;
  }
  const version = all.digest('hex').slice(0, 16);
  const worker = fs.readFileSync(template, 'utf8')
    .replace('/* @FILES@ */', () => `${entries}\n`)
    .replace('@VERSION@', version);
  fs.writeFileSync(path.join(folder, 'service-worker.js'), worker);
}

if (require.main === module) {
  const [folder, template] = process.argv.slice(2);
  if (!folder || !template) {
    process.stderr.write('usage: node web/build/make_worker.js PAGE_DIR TEMPLATE\n');
    process.exit(1);
  }
  makeWorker(folder, template);
}

module.exports = { makeWorker };
