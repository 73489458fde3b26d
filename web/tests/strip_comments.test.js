'use strict';

// The page's scripts and style sheet are served without their comments:
// what looks like a comment inside a string, a regular expression or a
// template stays, and a script that would read differently stops the
// build.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SCRIPT = path.join(__dirname, '..', 'build', 'strip_comments.js');

function strip(source, name = 'script.js') {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-strip-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, source);
  const run = spawnSync(process.execPath, [SCRIPT, file], {
    encoding: 'utf8',
    timeout: 60000,
    env: { ...process.env, NODE_PATH: process.env.NODE_PATH || '/usr/share/nodejs' },
  });
  const stripped = fs.readFileSync(file, 'utf8');
  fs.rmSync(folder, { recursive: true });
  return { status: run.status, stripped, stderr: run.stderr };
}

test('the comments go, and nothing else', () => {
  const { status, stripped } = strip([
    "'use strict';",
    '',
    '// Why the next line is so.',
    "const url = 'http://host/*not a comment*/'; // a note",
    'const pattern = /\\/\\/x/g; /* a note */',
    'const text = `a // b`;',
    'let sum = 1/* between */+2;',
    '/* over',
    '   two lines */',
    'sum += 1;',
    '',
  ].join('\n'));
  assert.strictEqual(status, 0);
  assert.strictEqual(stripped, [
    "'use strict';",
    "const url = 'http://host/*not a comment*/';",
    'const pattern = /\\/\\/x/g;',
    'const text = `a // b`;',
    'let sum = 1 +2;',
    'sum += 1;',
    '',
  ].join('\n'));
});

test('a template with a blank line inside stops the build', () => {
  const source = 'const lines = `one\n\ntwo`; // a note\n';
  const { status, stripped, stderr } = strip(source);
  assert.notStrictEqual(status, 0);
  assert.match(stderr, /reads differently without its comments/);
  assert.strictEqual(stripped, source);
});

test('a style sheet loses its comments, and its strings keep what looks like one', () => {
  const { status, stripped } = strip([
    '/* The console:',
    '   monospace. */',
    '.a { font-family: "x /* y */", \'z /* w */\'; } /* a note */',
    '.b::after { content: "\\"/*"; }',
    '.c{color:red}/* between */.d{color:blue}',
    '',
  ].join('\n'), 'style.css');
  assert.strictEqual(status, 0);
  assert.strictEqual(stripped, [
    '.a { font-family: "x /* y */", \'z /* w */\'; }',
    '.b::after { content: "\\"/*"; }',
    '.c{color:red} .d{color:blue}',
    '',
  ].join('\n'));
});
