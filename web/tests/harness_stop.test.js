'use strict';

// The harnesses that start processes for the browser tests (the screen
// reader's, screen_reader.js, and WebKit's, webkit.js) end every one of
// them, by its id, whatever happens to the test: a child run of a test
// that fails on purpose with them running (harness_fails.js), the harness
// stopped by its after hook, or never stopped, or its process killed,
// leaves none of them behind, nor anything in its temporary folder. Every
// wait has a deadline.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const TEST = { timeout: 180000 };
const DEADLINE = 60000;
const FIXTURE = path.join(__dirname, 'harness_fails.js');

// What each harness starts, as the kernel names a process (at most 15
// characters): these at least.
const harnesses = [
  ['the screen reader\'s', 'screen reader', ['Xvfb', 'dbus-daemon', 'at-spi-bus-laun', 'at-spi2-registr', 'speech-dispatch', 'sd_espeak-ng',
    'orca']],
  ['WebKit\'s', 'WebKit', ['Xvfb', 'dbus-run-sessio', 'dbus-daemon', 'WebKitWebDriver', 'MiniBrowser']],
];
// How the child run ends, and what it says of its failure.
const ends = [
  ['when the test\'s after hook stops it', 'stopped', /on purpose/],
  ['when nothing stops it', 'left', /on purpose/],
  ['when the test\'s process is killed', 'killed', /signal: 'SIGKILL'/],
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The processes whose environment names folder (the child run's temporary
// folder, or a home in it): those the harness started and any that they
// started in turn, each as { pid, name }.
function processesAt(folder) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').some((entry) => entry.includes(folder))) {
        found.push({ pid: Number(pid), name: fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() });
      }
    } catch (error) {
      // gone meanwhile
    }
  }
  return found;
}

const names = (processes) => [...new Set(processes.map(({ name }) => name))].sort();
const listed = (processes) => processes.map(({ pid, name }) => `${name} (${pid})`).join(', ') || 'no process';

// Resolves once check() is true; fails, saying what did not happen, by
// the deadline.
async function until(check, what) {
  const deadline = Date.now() + DEADLINE;
  while (!check()) {
    assert.ok(Date.now() < deadline, what());
    await sleep(100);
  }
}

for (const [whose, harness, started] of harnesses) {
  describe(`${whose} processes, after a test that fails`, () => {
    for (const [label, end, failure] of ends) {
      it(`are all ended ${label}`, TEST, async () => {
        // The child run's temporary folder, which the harness's own goes
        // in, and this test's files (the fixture's word, Orca's record).
        const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-harness-'));
        const own = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-harness-test-'));
        const told = path.join(own, 'started');
        // A run of its own, not a part of this one, in a process group of
        // its own.
        const { NODE_TEST_CONTEXT, ...environment } = process.env;
        const child = spawn(process.execPath, ['--test', '--test-reporter=tap', FIXTURE], {
          env: {
            ...environment,
            TMPDIR: folder,
            ADIVINA_FIXTURE_HARNESS: harness,
            ADIVINA_FIXTURE_END: end,
            ADIVINA_FIXTURE_TOLD: told,
          },
          stdio: ['ignore', 'pipe', 'pipe'],
          detached: true,
        });
        let output = '';
        child.stdout.on('data', (data) => { output += data; });
        child.stderr.on('data', (data) => { output += data; });
        let status = null;
        child.once('exit', (code, signal) => { status = code ?? signal; });
        try {
          await until(() => fs.existsSync(told) || status !== null, () => `the harness did not start:\n${output}`);
          assert.ok(fs.existsSync(told), `the child run ended before its harness started (${status}):\n${output}`);
          const running = names(processesAt(folder));
          assert.deepEqual(started.filter((name) => !running.includes(name)), [],
            `not running, of what the harness starts (running: ${running.join(', ')})`);
          fs.writeFileSync(`${told}.seen`, '');
          await until(() => status !== null, () => `the child run did not end:\n${output}`);
          assert.notEqual(status, 0, `the child run passed:\n${output}`);
          assert.match(output, failure);
          await until(() => processesAt(folder).length === 0 && fs.readdirSync(folder).length === 0,
            () => `left behind: ${listed(processesAt(folder))}; in the temporary folder: ${
              fs.readdirSync(folder).join(', ') || 'nothing'}`);
        } finally {
          // Where this test fails, it leaves nothing either: the child's
          // group, then whatever is still running from the folder, by
          // their ids.
          for (const pid of [-child.pid, ...processesAt(folder).map((found) => found.pid)]) {
            try {
              process.kill(pid, 'SIGKILL');
            } catch (error) {
              // gone
            }
          }
          for (const made of [folder, own]) {
            fs.rmSync(made, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
          }
        }
      });
    }
  });
}
