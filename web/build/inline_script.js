'use strict';

// A build step: puts scripts into the page's HTML, each in place of the
// tag that loads it, and lets each through the page's
// Content-Security-Policy by its SHA-256, so that they run as the page is
// read, with no request of their own to wait for. The scripts' files go.
//
// Usage: node web/build/inline_script.js PAGE.html SCRIPT.js...
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

function fail(message) {
  process.stderr.write(`inline_script: ${message}\n`);
  process.exit(1);
}

// Returns the page with the script in it, or throws saying why it cannot.
function inline(html, name, source) {
  // The browser reads the page's line ends as line feeds, and hashes what
  // it read.
  const script = source.replace(/\r\n?/g, '\n');
  // Nothing in the script may end its element early, whatever the case.
  if (/<\/script|<!--/i.test(script)) {
    throw new Error(`${name} holds text that would end or hide it inside the page`);
  }
  const tag = `<script src="${name}"></script>`;
  const at = html.indexOf(tag);
  if (at < 0 || html.indexOf(tag, at + 1) >= 0) {
    throw new Error(`the page must load ${name} with one ${tag}`);
  }
  // The policy's script-src, in the one meta element that sets a policy.
  const policies = html.match(/<meta http-equiv="Content-Security-Policy" content="[^"]*"/g) || [];
  if (policies.length !== 1 || !/script-src [^;"]*/.test(policies[0])) {
    throw new Error('the page must set one Content-Security-Policy with a script-src');
  }
  const hash = crypto.createHash('sha256').update(script, 'utf8').digest('base64');
  const policy = policies[0].replace(/script-src [^;"]*/, (sources) => `${sources} 'sha256-${hash}'`);
  // Functions as replacements, so that a $ in the script stays as it is.
  return html.replace(policies[0], () => policy).replace(tag, () => `<script>${script}</script>`);
}

if (require.main === module) {
  const [page, ...scripts] = process.argv.slice(2);
  if (!page || scripts.length === 0) {
    fail('usage: node inline_script.js PAGE.html SCRIPT.js...');
  }
  try {
    let html = fs.readFileSync(page, 'utf8');
    for (const file of scripts) {
      html = inline(html, path.basename(file), fs.readFileSync(file, 'utf8'));
    }
    fs.writeFileSync(page, html);
    for (const file of scripts) {
      fs.rmSync(file);
    }
  } catch (error) {
    fail(`${page}: ${error.message}`);
  }
}

module.exports = { inline };
