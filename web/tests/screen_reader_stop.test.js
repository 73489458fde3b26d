'use strict';

// The screen reader's harness (screen_reader.js) ends every process it
// started, by its id, whatever happens to the test: a child run of a test
// that fails on purpose with Orca running (screen_reader_fails.js), its
// reader stopped by its after hook, or never stopped, or its process
// killed, leaves none of them behind (Xvfb, the session bus, the
// accessibility bus and its registry, speech-dispatcher and its
// synthesizer, Orca), nor their folder. Every wait has a deadline.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const TEST = { timeout: 180000 };
const DEADLINE = 60000;
const FIXTURE = path.join(__dirname, 'screen_reader_fails.js');
// What the harness starts, as the kernel names each process (at most 15
// characters).
const STARTED = ['Xvfb', 'dbus-daemon', 'at-spi-bus-laun', 'at-spi2-registr', 'speech-dispatch', 'sd_espeak-ng',
  'orca'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The processes whose environment has home for their home: those the
// harness started there and any that they started in turn, each as
// { pid, name }.
function processesAt(home) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) {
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

describe('the screen reader\'s processes, after a test that fails', () => {
  // How the child run ends, and what it says of its failure.
  const ends = [
    ['when the test\'s after hook stops the reader', 'stopped', /on purpose/],
    ['when nothing stops the reader', 'left', /on purpose/],
    ['when the test\'s process is killed', 'killed', /signal: 'SIGKILL'/],
  ];
  for (const [label, end, failure] of ends) {
    it(`are all ended ${label}`, TEST, async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-orca-stop-'));
      const told = path.join(folder, 'home');
      // A run of its own, not a part of this one, in a process group of
      // its own; the reader's folder in this test's.
      const { NODE_TEST_CONTEXT, ...environment } = process.env;
      const child = spawn(process.execPath, ['--test', '--test-reporter=tap', FIXTURE], {
        env: {
          ...environment,
          TMPDIR: folder,
          ADIVINA_FIXTURE_END: end,
          ADIVINA_FIXTURE_HOME: told,
          ADIVINA_FIXTURE_RECORD: path.join(folder, 'orca.log'),
        },
        stdio: ['ignore', 'pipe', 'pipe'],
        detached: true,
      });
      let output = '';
      child.stdout.on('data', (data) => { output += data; });
      child.stderr.on('data', (data) => { output += data; });
      let status = null;
      child.once('exit', (code, signal) => { status = code ?? signal; });
      let home = null;
      try {
        await until(() => fs.existsSync(told) || status !== null, () => `the reader did not start:\n${output}`);
        assert.ok(fs.existsSync(told), `the child run ended before its reader started (${status}):\n${output}`);
        home = fs.readFileSync(told, 'utf8');
        assert.deepEqual(names(processesAt(home)), [...STARTED].sort(), 'the processes the harness starts');
        fs.writeFileSync(`${told}.seen`, '');
        await until(() => status !== null, () => `the child run did not end:\n${output}`);
        assert.notEqual(status, 0, `the child run passed:\n${output}`);
        assert.match(output, failure);
        await until(() => processesAt(home).length === 0 && !fs.existsSync(path.dirname(home)),
          () => `left behind: ${listed(processesAt(home))}; ` +
            `the reader's folder ${fs.existsSync(path.dirname(home)) ? 'still there' : 'gone'}`);
      } finally {
        // Where this test fails, it leaves nothing either: the child's
        // group, then whatever is still at the reader's home, by their ids.
        for (const pid of [-child.pid, ...(home ? processesAt(home) : []).map((found) => found.pid)]) {
          try {
            process.kill(pid, 'SIGKILL');
          } catch (error) {
            // gone
          }
        }
        fs.rmSync(folder, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
      }
    });
  }
});
