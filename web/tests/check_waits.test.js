'use strict';

// The build's check of the module's waits (web/build/check_waits.js) against the
// built module: it passes with the project's list, and fails, naming the
// function, when the list lacks one that is on the stack at a wait or has
// one that never is. A check that stopped seeing the stack would pass
// anything.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const { BUILD } = require('./browser.js');

const CHECK = path.join(__dirname, '..', 'build', 'check_waits.js');
const MODULE = path.join(BUILD, 'src');
const LIST = path.join(__dirname, '..', '..', 'src', 'waiting_path-web.txt');
const TEST = { timeout: 120000 };

function check(listText) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-waits-'));
  const list = path.join(folder, 'list.txt');
  fs.writeFileSync(list, listText);
  try {
    return spawnSync(process.execPath, [CHECK, MODULE, list], { encoding: 'utf8', timeout: 100000 });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

describe('the check of the module\'s waits', () => {
  const listed = fs.readFileSync(LIST, 'utf8');
  const names = listed.split('\n').filter((line) => line !== '' && !line.startsWith('#'));

  it('passes with the project\'s list', TEST, () => {
    const result = check(listed);
    assert.equal(result.status, 0, result.stderr);
  });

  // The innermost function, one only a number's extraction waits in, and
  // the outermost.
  for (const missing of ['stdin_buffer::underflow()',
    names.find((name) => name.includes('num_get')), 'main']) {
    it(`fails without ${missing.slice(0, 40)}`, TEST, () => {
      assert.ok(names.includes(missing));
      const result = check(names.filter((name) => name !== missing).join('\n'));
      assert.equal(result.status, 1);
      assert.match(result.stderr, /on the stack that are not in/);
      assert.ok(result.stderr.includes(`\n  ${missing}\n`), result.stderr);
    });
  }

  it('fails with a function that is never on the stack at a wait', TEST, () => {
    const result = check(`${listed}check_guess(int, int)\n`);
    assert.equal(result.status, 1);
    assert.match(result.stderr, /never on the stack while the game waits[^]*check_guess\(int, int\)/);
  });
});
