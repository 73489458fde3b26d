'use strict';

// WebKitGTK's MiniBrowser, as the browser tests drive it: on a virtual X
// display of its own (Xvfb), with a Spanish keyboard that has dead keys
// and a Compose key (Menu), under a D-Bus session of its own that starts
// no other service, driven by WebKitWebDriver. Keys reach the page either
// as WebDriver synthesizes them or as a person's do: real X key events
// (xdotool) that GTK's input method composes, and text on the X clipboard
// (xclip). Every process started here leads a process group of its own,
// stopped by its id on close(), or, however the test's process went, by a
// guard (process_guard.js) once it is gone; none keeps it alive.
const { execFile, spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const { processGuard } = require('./process_guard.js');

// Generous for a busy machine: each X tool answers in milliseconds.
const TOOL_DEADLINE_MS = 20000;

// A session bus that only passes messages: no portals, no accessibility
// bus, nothing that would outlive the browser.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${os.tmpdir()}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

function miniBrowserPath() {
  const found = ['x86_64-linux-gnu', 'aarch64-linux-gnu']
    .map((triplet) => `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`)
    .find((file) => fs.existsSync(file));
  if (!found) {
    throw new Error('MiniBrowser not found: install Debian\'s webkit2gtk-driver');
  }
  return found;
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves to the display's name and its process; own(process) is told
// of the process as it starts.
function virtualDisplay(own) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'], detached: true });
    own(xvfb);
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.stdio[3].once('data', (data) => {
      xvfb.stdio[3].unref();
      resolve({ display: `:${String(data).trim()}`, xvfb });
    });
  });
}

// Runs an X tool to its end; resolves to what it wrote.
function run(command, args, env) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env, timeout: TOOL_DEADLINE_MS }, (error, stdout, stderr) => {
      if (error) {
        reject(new Error(`${command} ${args.join(' ')}: ${stderr || error.message}`));
      } else {
        resolve(stdout);
      }
    });
  });
}

// Resolves to { driver, script, keys, x, close }: script(source) runs a
// function's source in the page and resolves to its value; keys(text)
// sends WebDriver's keys to the focused element; x.type(text) and
// x.key(...names) send real X key events (xdotool's key names, such as
// Return, dead_acute, Multi_key, ctrl+shift+u); x.paste(text) puts text on
// the clipboard and presses Ctrl+V.
async function startWebKit() {
  const { Builder, Capabilities } = require('selenium-webdriver');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-webkit-'));
  fs.writeFileSync(path.join(home, 'bus.conf'), BUS_CONFIG);
  const started = [];
  const guard = processGuard([home]);
  function own(child) {
    started.push(child);
    guard.add(child.pid);
    child.unref();
  }
  let screen;
  let driver;
  async function close() {
    if (driver) {
      await driver.quit().catch(() => {});
    }
    for (const child of started.reverse()) {
      try {
        process.kill(-child.pid);
      } catch (error) {
        // already gone
      }
    }
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    guard.stopped();
  }
  try {
    screen = await virtualDisplay(own);
    const env = {
      ...process.env,
      DISPLAY: screen.display,
      HOME: home,
      XDG_RUNTIME_DIR: home,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_DATA_HOME: path.join(home, 'data'),
    };
    await run('setxkbmap', ['-layout', 'es', '-option', 'compose:menu'], env);
    const port = await freePort();
    // The bus, the driver, the browser and its helpers, in one group: they
    // end together.
    const session = spawn('dbus-run-session', [`--config-file=${path.join(home, 'bus.conf')}`, '--',
      'WebKitWebDriver', `--port=${port}`], { stdio: 'ignore', env, detached: true });
    own(session);
    const capabilities = new Capabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] },
    });
    const deadline = Date.now() + 60000;
    while (!driver) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities(capabilities).build();
      } catch (error) {
        if (Date.now() > deadline) {
          throw error;
        }
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
    await driver.manage().setTimeouts({ script: 20000 });

    // The browser's window, found once, takes X's key events.
    let window = null;
    let clip = null;
    async function focus() {
      if (!window) {
        window = (await run('xdotool', ['search', '--sync', '--onlyvisible', '--class', 'MiniBrowser'], env))
          .trim().split('\n')[0];
      }
      await run('xdotool', ['windowfocus', '--sync', window], env);
    }
    const x = {
      async type(text) {
        await focus();
        await run('xdotool', ['type', '--delay', '15', text], env);
      },
      async key(...names) {
        await focus();
        await run('xdotool', ['key', '--delay', '15', ...names], env);
      },
      // xclip serves the clipboard until it is stopped (on close, or at
      // the next paste); the browser asks it for the text once Ctrl+V is
      // pressed.
      async paste(text) {
        if (clip) {
          clip.kill();
        }
        clip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'],
          { stdio: ['pipe', 'ignore', 'pipe'], env, detached: true });
        own(clip);
        // -quiet says so once it holds the selection.
        await new Promise((resolve, reject) => {
          clip.on('error', reject);
          clip.stderr.on('data', (data) => {
            if (/Waiting for selection requests/.test(String(data))) {
              clip.stderr.unref();
              resolve();
            }
          });
          clip.stdin.end(text);
        });
        await x.key('ctrl+v');
      },
    };
    return {
      driver,
      script: (source) => driver.executeScript(`return (${source})();`),
      keys: (text) => driver.switchTo().activeElement().then((field) => field.sendKeys(text)),
      x,
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}

module.exports = { startWebKit };
