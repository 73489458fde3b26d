'use strict';

// A build step: puts scripts and style sheets into the page's HTML, each in
// place of the tag that loads it, and lets each through the page's
// Content-Security-Policy by its SHA-256 (in script-src or style-src), so
// that the page is drawn, and its scripts run, as the page is read, with
// no request of their own to wait for. The files go.
//
// Usage: node web/build/inline.js PAGE.html FILE.js|FILE.css...
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

function fail(message) {
  process.stderr.write(`inline: ${message}\n`);
  process.exit(1);
}

// What stands for each kind of file in the page, and what it becomes.
const KINDS = {
  '.js': { tag: (name) => `<script src="${name}"></script>`, element: 'script', policy: 'script-src' },
  '.css': { tag: (name) => `<link rel="stylesheet" href="${name}">`, element: 'style', policy: 'style-src' },
};

// Returns the page with the file's text in it, or throws saying why it
// cannot.
function inline(html, name, source) {
  const kind = KINDS[path.extname(name)];
  if (!kind) {
    throw new Error(`${name} is neither a script nor a style sheet`);
  }
  // The browser reads the page's line ends as line feeds, and hashes what
  // it read.
  const text = source.replace(/\r\n?/g, '\n');
  // Nothing in the text may end its element early, whatever the case.
  if (new RegExp(`</${kind.element}|<!--`, 'i').test(text)) {
    throw new Error(`${name} holds text that would end or hide it inside the page`);
  }
  const tag = kind.tag(name);
  const at = html.indexOf(tag);
  if (at < 0 || html.indexOf(tag, at + 1) >= 0) {
    throw new Error(`the page must load ${name} with one ${tag}`);
  }
  // The policy's directive, in the one meta element that sets a policy.
  const policies = html.match(/<meta http-equiv="Content-Security-Policy" content="[^"]*"/g) || [];
  const directive = new RegExp(`${kind.policy} [^;"]*`);
  if (policies.length !== 1 || !directive.test(policies[0])) {
    throw new Error(`the page must set one Content-Security-Policy with a ${kind.policy}`);
  }
  const hash = crypto.createHash('sha256').update(text, 'utf8').digest('base64');
  const policy = policies[0].replace(directive, (sources) => `${sources} 'sha256-${hash}'`);
  // Functions as replacements, so that a $ in the text stays as it is.
  return html.replace(policies[0], () => policy)
    .replace(tag, () => `<${kind.element}>${text}</${kind.element}>`);
}

if (require.main === module) {
  const [page, ...files] = process.argv.slice(2);
  if (!page || files.length === 0) {
    fail('usage: node inline.js PAGE.html FILE.js|FILE.css...');
  }
  try {
    let html = fs.readFileSync(page, 'utf8');
    for (const file of files) {
      html = inline(html, path.basename(file), fs.readFileSync(file, 'utf8'));
    }
    fs.writeFileSync(page, html);
    for (const file of files) {
      fs.rmSync(file);
    }
  } catch (error) {
    fail(`${page}: ${error.message}`);
  }
}

module.exports = { inline };
