'use strict';

// Orca, the screen reader a blind player on Linux has, for the tests that
// hear the page as such a player does. It runs on a virtual display of its
// own, with a D-Bus session bus of its own (which starts nothing on
// demand: every process here is started here), the accessibility bus and
// its registry, and speech-dispatcher speaking Spanish with espeak-ng into
// a sound driver that discards it; all in a home of their own, so that no
// setting of the machine's user counts, and with the Spanish locale, as a
// Spanish-speaking player has Orca. Each process leads a process group
// that stop() ends by its id; a guard (process_guard.js) ends any left,
// by the same ids, once the test's process is gone, however it went: none
// of them keeps it alive. What Orca says is what its debug record says it
// spoke. Keys and clicks go through the X server (xdotool), as a player's
// keyboard and mouse send them: Orca hears each key first, and in browse
// mode keeps some for itself.
const { spawn, execFile, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { processGuard } = require('./process_guard.js');

// Long enough for a loaded machine: a step waits for what it needs to
// hear for at most this long.
const DEADLINE = 60000;
// How long Orca's record stays unchanged before what it said is taken as
// all it will say: it records every event a browser sends it, so a page
// that has more to say is heard within this.
const QUIET = 2000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls check() until it returns something other than undefined.
async function poll(what, check, deadline = DEADLINE) {
  const end = Date.now() + deadline;
  for (;;) {
    const found = check();
    if (found !== undefined) {
      return found;
    }
    if (Date.now() > end) {
      throw new Error(`screen reader: ${what} did not happen within ${deadline / 1000} s`);
    }
    await sleep(50);
  }
}

// A bus with no services to start: the browsers would otherwise start the
// desktop's portals and settings service, which would outlive the test.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// speech-dispatcher as a player has it, with the synthesizer's sound
// going nowhere (libao's null driver, set in the home's .libao).
const SPEECHD_CONFIG = `AudioOutputMethod "libao"
DefaultModule "espeak-ng"
DefaultLanguage "es"
DisableAutoSpawn
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
`;

// Orca's own defaults, less braille and sounds, which have no device here.
const ORCA_SETTINGS = {
  general: { enableBraille: false, enableSound: false, enableSpeech: true },
  profiles: {
    default: { profile: ['Default', 'default'], pronunciations: {}, keybindings: {} },
  },
  pronunciations: {},
  keybindings: {},
};

// Run by Orca as it starts, as a user's own customizations are: its debug
// record, which the tests read as it grows, written a line at a time
// rather than a few kilobytes at a time.
const ORCA_CUSTOMIZATIONS = `from orca import debug
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
`;

// The text Orca spoke, from its debug record: each entry begins with a
// time; a speech entry quotes the text, then gives the voice.
const ENTRY = /^\d\d:\d\d:\d\d\.\d+ - /m;
const SPEECH = /^SPEECH OUTPUT: '([^]*?)'(?: voice=\w+)? ?\{['}]/;
// Its voice's settings, the language among them.
const VOICE = /^SPEECH DISPATCHER:[^]*ORCA rate[^\n]*language (\w+)/;

const ORCA = '/usr/bin/orca';

// The programs it takes, each with its Debian package.
const PROGRAMS = [['Xvfb', 'xvfb'], ['xdotool', 'xdotool'], ['dbus-daemon', 'dbus'], ['dbus-send', 'dbus'],
  ['/usr/libexec/at-spi-bus-launcher', 'at-spi2-core'], ['speech-dispatcher', 'speech-dispatcher'],
  ['/usr/lib/speech-dispatcher-modules/sd_espeak-ng', 'speech-dispatcher-espeak-ng'], [ORCA, 'orca']];

function missing() {
  const found = (program) => (path.isAbsolute(program) ? [''] : process.env.PATH.split(path.delimiter))
    .some((folder) => fs.existsSync(path.join(folder, program)));
  return PROGRAMS.filter(([program]) => !found(program)).map(([, debian]) => debian);
}

// record: the file Orca's debug record goes to, which outlives the run.
async function startScreenReader({ record }) {
  const lacking = missing();
  if (lacking.length > 0) {
    throw new Error(`screen reader: install Debian's ${[...new Set(lacking)].join(' ')}`);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-orca-'));
  const home = path.join(folder, 'home');
  const runtime = path.join(folder, 'run');
  fs.mkdirSync(path.join(home, '.config', 'speech-dispatcher'), { recursive: true });
  fs.mkdirSync(runtime, { mode: 0o700 });
  fs.writeFileSync(path.join(home, '.config', 'speech-dispatcher', 'speechd.conf'), SPEECHD_CONFIG);
  fs.writeFileSync(path.join(home, '.libao'), 'default_driver=null\n');
  const prefs = path.join(folder, 'orca');
  fs.mkdirSync(prefs);
  fs.writeFileSync(path.join(prefs, 'user-settings.conf'), JSON.stringify(ORCA_SETTINGS));
  fs.writeFileSync(path.join(prefs, 'orca-customizations.py'), ORCA_CUSTOMIZATIONS);
  // Orca will not start while any process of this user is named orca
  // (the user's own screen reader, another run's), though each has a
  // display and a bus of its own: the pgrep it asks finds none.
  const shims = path.join(folder, 'bin');
  fs.mkdirSync(shims);
  fs.writeFileSync(path.join(shims, 'pgrep'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  const busConfig = path.join(folder, 'bus.conf');
  fs.writeFileSync(busConfig, BUS_CONFIG.replace('DIR', folder));
  fs.mkdirSync(path.dirname(record), { recursive: true });
  fs.rmSync(record, { force: true });

  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    // Settings in memory: the bus starts no settings service.
    GSETTINGS_BACKEND: 'memory',
    LANG: 'es_ES.UTF-8',
    LANGUAGE: 'es',
  };

  const children = [];
  const guard = processGuard([folder]);
  // What the processes themselves print, beside Orca's record.
  const log = fs.openSync(path.join(path.dirname(record), 'processes.log'), 'w');
  // path: a folder searched for programs before the others.
  function start(command, args, { extra = [], output = log, path: first } = {}) {
    const child = spawn(command, args, {
      env: first ? { ...env, PATH: `${first}${path.delimiter}${env.PATH}` } : env,
      detached: true, stdio: ['ignore', output, output, ...extra],
    });
    child.exited = new Promise((resolve) => {
      child.once('exit', resolve);
      child.once('error', resolve);
    });
    children.push(child);
    guard.add(child.pid);
    child.unref();
    return child;
  }
  // What a process writes on its descriptor 3 once it is ready.
  function announced(child, what) {
    return new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`screen reader: ${what} did not start within ${DEADLINE / 1000} s`)),
        DEADLINE).unref();
      let text = '';
      child.stdio[3].on('data', (data) => {
        text += data;
        if (text.includes('\n')) {
          child.stdio[3].unref();
          resolve(text.trim());
        }
      });
      child.once('exit', () => reject(new Error(`screen reader: ${what} exited as it started`)));
    });
  }

  let stopped = false;
  async function stop() {
    if (stopped) {
      return;
    }
    stopped = true;
    // Orca first, so that it does not speak of the others going.
    for (const child of children.slice().reverse()) {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch (error) {
        continue;  // already gone
      }
      const gone = await Promise.race([child.exited.then(() => true), sleep(5000).then(() => false)]);
      if (!gone) {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch (error) {
          // gone meanwhile
        }
      }
    }
    // A process of a group may outlive its leader for a moment.
    for (const child of children) {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch (error) {
        // none left
      }
    }
    fs.closeSync(log);
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    guard.stopped();
  }

  try {
    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { extra: ['pipe'] });
    env.DISPLAY = `:${await announced(xvfb, 'Xvfb')}`;
    const bus = start('dbus-daemon', ['--config-file', busConfig, '--nofork', '--nopidfile', '--print-address=3'],
      { extra: ['pipe'] });
    env.DBUS_SESSION_BUS_ADDRESS = await announced(bus, 'the session bus');
    // The accessibility bus, which starts its registry; ready once it
    // answers on the session bus.
    start('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately']);
    await poll('the accessibility bus', () => {
      try {
        execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
          'org.a11y.Bus.GetAddress'], { env, stdio: 'ignore', timeout: 5000 });
        return true;
      } catch (error) {
        return undefined;
      }
    });
    // Its log beside Orca's record; what it prints is the voices it lists.
    start('speech-dispatcher', ['--run-single', '--timeout', '0', '--log-dir', path.dirname(record)],
      { output: 'ignore' });
    const socket = path.join(runtime, 'speech-dispatcher', 'speechd.sock');
    await poll('speech-dispatcher', () => (fs.existsSync(socket) ? true : undefined));
    start(ORCA, ['--user-prefs', prefs, '--debug-file', record], { path: shims });
  } catch (error) {
    await stop();
    throw error;
  }

  // What Orca has said so far, one utterance an entry, read as its record
  // grows.
  const said = [];
  let language = null;  // the language Orca speaks in
  let text = '';
  let size = 0;
  let changed = Date.now();
  function listen() {
    const now = fs.existsSync(record) ? fs.statSync(record).size : 0;
    if (now === size) {
      return;
    }
    const descriptor = fs.openSync(record, 'r');
    const buffer = Buffer.alloc(now - size);
    fs.readSync(descriptor, buffer, 0, buffer.length, size);
    fs.closeSync(descriptor);
    size = now;
    changed = Date.now();
    text += buffer.toString('utf8');
    // The last entry may be unfinished: it waits for the next.
    const entries = text.split(ENTRY);
    text = entries.pop();
    for (const entry of entries) {
      const speech = SPEECH.exec(entry);
      if (speech) {
        said.push(speech[1]);
      }
      language = (VOICE.exec(entry) || [null, language])[1];
    }
  }
  // Whatever the last entry holds, once nothing more comes.
  function listenAll() {
    listen();
    const speech = SPEECH.exec(text);
    if (speech && Date.now() - changed >= QUIET) {
      said.push(speech[1]);
      text = '';
    }
  }

  // The X server's input: with no window manager, the keyboard's focus
  // is the window under the pointer, as it is from the start.
  const xdotool = (...args) => new Promise((resolve, reject) => {
    execFile('xdotool', args, { env, timeout: 20000 }, (error, stdout, stderr) => {
      if (error) {
        reject(new Error(`xdotool ${args.join(' ')}: ${stderr || error.message}`));
      } else {
        resolve(stdout);
      }
    });
  });

  const reader = {
    env,
    stop,
    // Keys as xdotool names them (Return, shift+Tab), text a key at a
    // time, the pointer moved to a point of the screen, and a click of the
    // first button there.
    x: {
      type: (text) => xdotool('type', '--delay', '60', text),
      key: (...names) => xdotool('key', '--delay', '60', ...names),
      move: (x, y) => xdotool('mousemove', '--sync', String(Math.round(x)), String(Math.round(y))),
      click: (x, y) => xdotool('mousemove', '--sync', String(Math.round(x)), String(Math.round(y)), 'click', '1'),
    },
    // How many utterances Orca has made: a mark to hear from.
    get mark() {
      listen();
      return said.length;
    },
    // Resolves to what Orca said from the mark on, once heard() holds for
    // it and Orca's record has stayed unchanged for a quiet while; or, at
    // the deadline, to what it said by then, for the test to judge.
    async hear(mark, heard = () => true, { deadline = DEADLINE } = {}) {
      const begun = Date.now();
      const end = begun + deadline;
      for (;;) {
        listenAll();
        const spoken = said.slice(mark);
        if ((heard(spoken) && Date.now() - Math.max(changed, begun) >= QUIET) || Date.now() > end) {
          return spoken;
        }
        await sleep(100);
      }
    },
  };
  // Orca is up once it has said so.
  try {
    await reader.hear(0, (spoken) => spoken.length > 0);
    if (said.length === 0) {
      throw new Error(`screen reader: Orca said nothing as it started (its record: ${record})`);
    }
    language = language || (VOICE.exec(text) || [null, null])[1];
    if (language !== 'es') {
      throw new Error(`screen reader: Orca speaks ${language}, not Spanish: it needs the es_ES.UTF-8 locale`);
    }
  } catch (error) {
    await stop();
    throw error;
  }
  return reader;
}

module.exports = { startScreenReader };
