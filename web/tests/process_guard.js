'use strict';

// Ends the processes a test's harness started, by the ids of their process
// groups, once the test's own process is gone, however it went: a test
// that failed before the harness was stopped, a runner giving up on a
// hung test, Ctrl-C, SIGKILL. The harness stops them itself where it can;
// the guard is for the rest. It is this file run as a process of its own,
// in a session of its own (a signal to the test's group does not reach
// it), told the groups' ids on its standard input: the end of that input
// is the test's process gone, as no other process holds the pipe (Node.js
// opens it close-on-exec).
const { spawn } = require('node:child_process');
const fs = require('node:fs');

// The guard. Its input: the groups' ids, one a line, and "stopped" once
// the harness has stopped them itself. At its end, each group still there
// is sent SIGTERM, then SIGKILL after a while; then the folders given as
// its arguments are removed.
function guard(folders) {
  let input = '';
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (data) => { input += data; });
  process.stdin.on('end', async () => {
    const lines = input.split('\n');
    if (lines.includes('stopped')) {
      return;
    }
    const groups = lines.filter((line) => /^[0-9]+$/.test(line)).map(Number).reverse();
    const send = (group, signal) => {
      try {
        process.kill(-group, signal);
        return true;
      } catch (error) {
        return error.code === 'EPERM';
      }
    };
    groups.forEach((group) => send(group, 'SIGTERM'));
    const end = Date.now() + 5000;
    while (groups.some((group) => send(group, 0)) && Date.now() < end) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    groups.forEach((group) => send(group, 'SIGKILL'));
    for (const folder of folders) {
      fs.rmSync(folder, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    }
  });
}

// Starts a guard, which removes folders too once it has ended the
// groups. Returns { add(pid), stopped() }: add tells it of a process that
// leads a group of its own (spawned detached), stopped that the harness
// has ended them all itself. It keeps no test's process alive.
function processGuard(folders = []) {
  const child = spawn(process.execPath, [__filename, ...folders],
    { detached: true, stdio: ['pipe', 'ignore', 'ignore'] });
  child.unref();
  child.stdin.unref();
  // A guard gone already (it cannot be, short of a kill) has nothing to
  // be told.
  child.stdin.on('error', () => {});
  return {
    add(pid) {
      if (pid !== undefined) {
        child.stdin.write(`${pid}\n`);
      }
    },
    stopped() {
      child.stdin.end('stopped\n');
    },
  };
}

if (require.main === module) {
  guard(process.argv.slice(2));
}

module.exports = { processGuard };
