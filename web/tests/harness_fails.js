'use strict';

// A test that fails on purpose with a harness's processes running, which
// harness_stop.test.js runs in a child: it starts the harness that
// ADIVINA_FIXTURE_HARNESS names (Orca with all it needs, or WebKit's
// browser and driver), says so (in the file ADIVINA_FIXTURE_TOLD names)
// and, once told there that its processes have been seen, fails an
// assertion. Then, as ADIVINA_FIXTURE_END says, its after hook stops the
// harness ('stopped'), or leaves it ('left'), or kills the test's own
// process ('killed', as a runner that gives up on a test does).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, it } = require('node:test');

const { startScreenReader } = require('./screen_reader.js');
const { startWebKit } = require('./webkit.js');

const {
  ADIVINA_FIXTURE_HARNESS: name, ADIVINA_FIXTURE_END: end, ADIVINA_FIXTURE_TOLD: told,
} = process.env;

// Each resolves to what stops it.
const harnesses = {
  'screen reader': async () => (await startScreenReader({ record: path.join(path.dirname(told), 'orca.log') })).stop,
  WebKit: async () => (await startWebKit()).close,
};

let stop = null;

after(async () => {
  if (end === 'stopped' && stop) {
    await stop();
  } else if (end === 'killed') {
    process.kill(process.pid, 'SIGKILL');
  }
});

it(`fails with the ${name}'s processes running`, { timeout: 120000 }, async () => {
  stop = await harnesses[name]();
  fs.writeFileSync(told, '');
  const deadline = Date.now() + 60000;
  while (!fs.existsSync(`${told}.seen`)) {
    assert.ok(Date.now() < deadline, 'the processes were not seen');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('on purpose, with the processes running');
});
