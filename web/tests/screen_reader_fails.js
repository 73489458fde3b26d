'use strict';

// A screen-reader test that fails on purpose, which screen_reader_stop.test.js
// runs in a child: it starts Orca with all it needs, says where their home
// is (in ADIVINA_FIXTURE_HOME) and, once told there that they have been
// seen, fails an assertion. Then, as ADIVINA_FIXTURE_END says, its after
// hook stops the reader ('stopped'), or leaves it ('left'), or kills the
// test's own process ('killed', as a runner that gives up on a test does).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { after, it } = require('node:test');

const { startScreenReader } = require('./screen_reader.js');

const { ADIVINA_FIXTURE_END: end, ADIVINA_FIXTURE_HOME: home, ADIVINA_FIXTURE_RECORD: record } = process.env;
let reader = null;

after(async () => {
  if (end === 'stopped' && reader) {
    await reader.stop();
  } else if (end === 'killed') {
    process.kill(process.pid, 'SIGKILL');
  }
});

it('fails with the screen reader running', { timeout: 120000 }, async () => {
  reader = await startScreenReader({ record });
  fs.writeFileSync(`${home}.new`, reader.env.HOME);
  fs.renameSync(`${home}.new`, home);
  const deadline = Date.now() + 60000;
  while (!fs.existsSync(`${home}.seen`)) {
    assert.ok(Date.now() < deadline, 'the processes were not seen');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('on purpose, with the screen reader running');
});
