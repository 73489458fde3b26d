'use strict';

// The page as a blind player hears it: Orca on the page in Chromium and in
// Firefox, each headed on Orca's display, played step by step with keys
// and clicks sent through the X server as a player's keyboard and mouse
// send them (Orca hears each key first, echoes it, and in browse mode
// keeps some for itself), and judged on the text Orca spoke at each step.
// What a step must be heard to say is what the page wrote in it (the
// transcript's new text), so that these tests hold whatever the game and
// the page write. Every wait has a deadline (see screen_reader.js); a
// session takes about two minutes in each browser.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const {
  serve, chromiumPath, CHROMIUM_ARGS, BUILD, PAGE,
} = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { deploy, release } = require('./releases.js');
const { startScreenReader } = require('./screen_reader.js');

const SESSION = { timeout: 600000 };
// Where what Orca said is kept for a reader: its whole debug record, and
// for each browser the session's steps, what the page showed and what
// Orca said.
const HEARD = path.join(BUILD, 'orca');
const DEADLINE = 60000;

// Speech and screen compared as text: without the white space, which Orca
// and the browsers lay out each in their own way.
const squash = (text) => text.replace(/\s+/g, '');
// What Orca says of a progress bar, in Spanish: its role («barra de
// progreso», with the bar's number when it last spoke of another bar) and
// its value («N porciento»), never its name, which Orca 43 does not give
// with a bar's updates. The page's bar is hidden from it, and the loading
// note says what is loading: none of these is heard.
const BAR = /barra de progreso|\d+ porciento/i;
const times = (text, part) => (part === '' ? 0 : text.split(part).length - 1);
// The field's own label, in its name after what the game last asked.
const LABEL = 'Tu respuesta al juego';
const LOADING = '[Cargando el juego…]';
const QUESTION = '¿Terminar la entrada? El juego acaba aquí.';
// Orca's echo of the keys sent (its key echo, on by default), by xdotool's
// names: a printable key is echoed as itself.
const ECHO = {
  Return: 'intro', Escape: 'escape', space: 'espacio', 'shift+Tab': 'mayúsculas izquierda', Tab: 'tabulador',
};

// The page's host: it holds the module back until released, as a slow
// network does, so that Orca has said all it says of a page loading
// before the game writes; then it sends the module, or fails as a host
// can: no module, or no module and a newer release of the page.
async function host() {
  let gate = Promise.resolve();
  let mode = 'game';
  const server = await serve(PAGE, {
    answer(pathname, request, response) {
      if (pathname.endsWith('.wasm')) {
        gate.then(() => {
          if (mode === 'game') {
            response.writeHead(200, { 'Content-Type': 'application/wasm' });
            response.end(fs.readFileSync(path.join(PAGE, pathname)));
          } else {
            response.writeHead(404).end();
          }
        });
        return true;
      }
      if (mode === 'newer' && pathname === '/') {
        const page = fs.readFileSync(path.join(PAGE, 'index.html'), 'utf8');
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(page.replace(/(name="adivina-module" content=")[^"]*/, '$1adivina-next.wasm'));
        return true;
      }
      return false;
    },
  });
  return {
    url: `${server.origin}/`,
    close: () => server.close(),
    // Holds the module back; resolves to a function that lets it go as
    // the mode given then says.
    hold() {
      let open;
      gate = new Promise((resolve) => { open = resolve; });
      return (then = 'game') => {
        mode = then;
        open();
      };
    },
  };
}

// A phone's poor network, on the host's side, so that every browser meets
// it: each answer starts 2 s after its request, then comes at 50 KB/s.
async function slowHost() {
  const server = await serve(PAGE, {
    async answer(pathname, request, response) {
      const file = path.join(PAGE, pathname === '/' ? 'index.html' : pathname);
      if (!fs.existsSync(file)) {
        return false;
      }
      const body = fs.readFileSync(file);
      const type = { '.html': 'text/html; charset=utf-8', '.wasm': 'application/wasm' }[path.extname(file)];
      await new Promise((resolve) => setTimeout(resolve, 2000));
      response.writeHead(200, { 'Content-Type': type || 'application/octet-stream', 'Content-Length': body.length });
      for (let at = 0; at < body.length && !response.destroyed; at += 5120) {
        response.write(body.subarray(at, at + 5120));
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      response.end();
      return true;
    },
  });
  return { url: `${server.origin}/`, close: () => server.close() };
}

// A site: a folder of a host with the page deployed, kept for offline by
// its worker, to which a new release can be deployed.
async function siteHost() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-heard-'));
  deploy(root, 'adivina');
  const server = await serve(root);
  return {
    url: `${server.origin}/adivina/`,
    redeploy: () => release(deploy(root, 'adivina'), 'second'),
    async close() {
      await server.close();
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// A browser on Orca's display with one page, which it opens at url:
// { page, close }, page.evaluate(fn, arg) and page.goto(url) alike in all.
async function chromium(env, url) {
  const { chromium: engine } = require('playwright-core');
  const browser = await engine.launch({
    executablePath: chromiumPath(), headless: false, env, timeout: DEADLINE,
    args: [...CHROMIUM_ARGS, '--force-renderer-accessibility'],
  });
  const page = await browser.newPage();
  page.setDefaultTimeout(DEADLINE);
  await page.goto(url);
  return { page, close: () => browser.close() };
}

async function firefox(env, url) {
  const puppeteer = require('puppeteer-core');
  // Opened as it starts, the page has the focus, as one opened from the
  // address bar has; one opened by the driver would leave it there.
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    // Its accessibility on, as for any assistive technology it finds.
    headless: false, env: { ...env, GNOME_ACCESSIBILITY: '1' }, args: [url], timeout: DEADLINE,
  });
  const deadline = Date.now() + DEADLINE;
  let page;
  while (!(page = (await browser.pages()).find((p) => p.url() === url))) {
    assert.ok(Date.now() < deadline, 'Firefox did not open the page');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  page.setDefaultTimeout(DEADLINE);
  return { page, close: () => browser.close() };
}

// What the page shows (its notes apart too) and the game has written, the
// field's label and text, and whether the game runs on, or has not yet
// begun.
const pageNow = (page) => page.evaluate(() => {
  const transcript = document.getElementById('transcript');
  const field = document.getElementById('line');
  return {
    shown: transcript ? transcript.textContent : '',
    notes: transcript ? [...transcript.querySelectorAll('.note')].map((note) => note.textContent) : [],
    output: window.adivina ? window.adivina.output : '',
    field: field ? field.value : '',
    loaded: document.readyState === 'complete' && window.adivina !== undefined,
    settled: window.adivina !== undefined && (window.adivina.waiting || window.adivina.ended),
    ended: window.adivina !== undefined && window.adivina.ended,
    asking: document.querySelector('dialog:popover-open, dialog[open]') !== null,
  };
});
const BLANK = { shown: '', notes: [], output: '' };

// Resolves to what the page shows once ready(it) holds.
async function pageOnce(page, ready) {
  const deadline = Date.now() + DEADLINE;
  for (;;) {
    // A page on its way to the next is asked again.
    const now = await pageNow(page).catch(() => null);
    if (now && ready(now)) {
      return now;
    }
    assert.ok(Date.now() < deadline, `the page did not get to where the step takes it: ${JSON.stringify(now)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Plays a session as a blind player does, and records each step: what
// the page newly showed, its new notes, what the game last asked, what
// Orca said, less its echo of the keys sent. A step's speech is the
// page's alone (exact) unless a page loads or the focus moves in it.
// The steps go into steps as they are played.
async function play(reader, open, steps) {
  const game = await host();
  let browser = null;
  let before = BLANK;
  let asked = '';
  let echo = [];
  // Where the page is on the screen, for clicks: learnt from the pointer.
  let offset = null;
  const saysLabel = (said) => said.some((s) => s.includes(LABEL));
  // act: what the player does; kind: what the step is ('typed', a line;
  // 'load'; 'focus', the focus moving; 'asked', the question opening);
  // typed: the line typed; ready: the page is done with it; heard: Orca
  // has said what it is expected to (by default, what the page showed);
  // fresh: a new page; loads: the game's module loads in it.
  async function step(name, act, {
    kind = 'typed', typed = null, ready = (now) => now.settled, heard = null, fresh = false, loads = false,
  } = {}) {
    const mark = reader.mark;
    const start = fresh ? BLANK : before;
    echo = [];
    await act();
    const now = await pageOnce(browser.page, ready);
    const shown = now.shown.slice(start.shown.length);
    const written = now.output.slice(start.output.length);
    if (written !== '') {
      asked = written;
    }
    const sent = echo;
    const unechoed = (said) => {
      const left = [...sent];
      return said.filter((s) => {
        const at = left.indexOf(s.trim().toLowerCase());
        if (at < 0) {
          return true;
        }
        left.splice(at, 1);
        return false;
      });
    };
    const expected = heard || ((said) => squash(said.join('')).includes(squash(shown)));
    const spoken = await reader.hear(mark, (said) => expected(unechoed(said), now));
    before = now;
    steps.push({
      name, kind, typed, shown, notes: now.notes.slice(start.notes.length), asked, said: spoken,
      spoken: unechoed(spoken), loads, field: now.field,
    });
  }
  const { x } = reader;
  const key = (...names) => {
    echo.push(...names.map((name) => ECHO[name] || name));
    return x.key(...names);
  };
  const type = async (text) => {
    echo.push(...text.toLowerCase());
    await x.type(text);
  };
  const line = (text) => async () => {
    await type(text);
    await key('Return');
  };
  const typedLine = (text) => step(text === '' ? 'an empty line' : text, line(text), { typed: text });
  // The pointer in the page, where it gives the window the keyboard
  // (there is no window manager: the keyboard's focus is under the
  // pointer); the page's place on the screen, from a move over it.
  async function point() {
    const { page } = browser;
    await page.evaluate(() => {
      window.pointed = new Promise((resolve) => {
        addEventListener('mousemove', (event) => resolve([event.screenX - event.clientX, event.screenY - event.clientY]),
          { once: true });
      });
    });
    const middle = await page.evaluate(() => [window.screenX + window.outerWidth / 2,
      window.screenY + window.outerHeight - window.innerHeight / 2]);
    await x.move(middle[0], middle[1]);
    await x.move(middle[0] + 1, middle[1] + 1);
    offset = await page.evaluate(() => window.pointed);
  }
  const click = (selector) => async () => {
    const [left, top] = await browser.page.evaluate((name) => {
      const box = document.querySelector(name).getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    }, selector);
    await x.click(offset[0] + left, offset[1] + top);
  };
  const loading = { kind: 'load', ready: (now) => now.loaded, heard: saysLabel };
  const focus = { kind: 'focus', ready: (now) => !now.asking && now.settled, heard: saysLabel };
  const asking = { kind: 'asked', ready: (now) => now.asking, heard: (said) => said.length > 0 };
  // Away from the field and back, with the keyboard.
  async function away() {
    await step('away from the field', () => key('Tab'), { kind: 'focus', heard: (said) => said.length > 0 });
    await step('back at the field', () => key('shift+Tab'), focus);
  }
  // The end-of-input question, from the button in the header.
  const toTheButton = () => step('to «Terminar la entrada»', () => key('shift+Tab'),
    { kind: 'focus', heard: (said) => said.length > 0 });

  try {
    // Loading, then the game: its opening, guesses, an empty line, the
    // end-of-input question three ways, a win, a new round, the end, and
    // another run.
    const release = game.hold();
    await step('while it loads', async () => {
      browser = await open(reader.env, game.url);
      await point();
    }, loading);
    await step('the opening', () => release(), { loads: true });
    await away();
    await typedLine('500');
    await typedLine('250');
    await typedLine('');
    await away();
    await toTheButton();
    await step('the question, opened with Enter', () => key('Return'), asking);
    await step('back to the round with Escape', () => key('Escape'), focus);
    await typedLine('100');
    await step('the question, opened with a click', click('#end-input'), asking);
    await step('back to the round with a click on «Seguir jugando»', click('#end-no'), focus);
    await typedLine('30');
    await typedLine('42');
    await away();
    await typedLine('s');
    await typedLine('468');
    await toTheButton();
    await step('the question, opened with Space', () => key('space'), asking);
    await step('to «Terminar»', () => key('shift+Tab'), { kind: 'focus', ready: (now) => now.asking });
    await step('«Terminar»', () => key('Return'), { ...focus, ready: (now) => now.ended && !now.asking });
    await step('Enter, for another run', line(''), { kind: 'focus' });
    await typedLine('500');
    // The page's notes on a failed load and on a page older than the
    // host's, each on a page of its own, from a host of its own (the
    // first host's service worker would answer for it).
    for (const [name, mode] of [['a failed load', 'missing'], ['a page older than the host\'s', 'newer']]) {
      const failing = await host();
      try {
        const fail = failing.hold();
        await step(`another page, for ${name}`, () => browser.page.goto(failing.url), { ...loading, fresh: true });
        await step(name, () => fail(mode), { loads: true });
      } finally {
        await failing.close();
      }
    }
    // A phone's poor network: the page, its note and its bar for seconds.
    const slow = await slowHost();
    try {
      await step('a load at 50 KB/s', () => browser.page.goto(slow.url),
        { ...loading, fresh: true, ready: (now) => now.settled, heard: (said) => saysLabel(said) });
    } finally {
      await slow.close();
    }
    // A site kept for offline, a new release put up while a round goes on,
    // offered at the run's end, then taken: the page loads afresh.
    const site = await siteHost();
    try {
      await step('a site kept for offline', async () => {
        await browser.page.goto(site.url);
        await browser.page.evaluate(async () => {
          await navigator.serviceWorker.ready;
          while (!navigator.serviceWorker.controller) {
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        });
      }, { ...loading, fresh: true, ready: (now) => now.settled });
      site.redeploy();
      await typedLine('42');
      await step('n, and the new release', line('n'),
        { ready: (now) => now.ended && /versión nueva/.test(now.shown) });
      await step('Enter, for the new release', line(''), { ...loading, fresh: true, ready: (now) => now.settled });
    } finally {
      await site.close();
    }
  } finally {
    if (browser) {
      await browser.close();
    }
    await game.close();
  }
}

const quote = (text) => JSON.stringify(text).slice(1, -1);
const report = (steps) => steps.map(({ name, shown, said }) => `${name}:\n  shown: ${JSON.stringify(shown)}\n` +
  `  heard: ${JSON.stringify(said)}`).join('\n');

let reader;

before(async () => {
  reader = await startScreenReader({ record: path.join(HEARD, 'orca.log') });
}, SESSION);

after(async () => {
  if (reader) {
    await reader.stop();
  }
});

const { texts: { won } } = readDialogueTable();
const congratulation = squash(won.slice(0, won.lastIndexOf('\n')));
const question = squash(won.slice(won.lastIndexOf('\n') + 1));

// A session in a browser, kept for the tests of its suite.
function session(engine, open) {
  const steps = [];
  before(async () => {
    try {
      await play(reader, open, steps);
    } finally {
      fs.writeFileSync(path.join(HEARD, `${engine.toLowerCase()}.txt`), steps.map((s) => `${s.name}\n` +
        `  shown: ${quote(s.shown)}\n${s.said.map((said) => `  said:  ${quote(said)}\n`).join('')}`).join(''));
    }
  }, SESSION);
  return () => steps;
}
const heard = (s) => squash(s.spoken.join(''));

// What holds in every browser: the loading note said as each page loads,
// each line typed reaching the game (in focus mode, not taken by Orca for
// its own commands), the question said as one as it opens, the field's
// name back at it saying what the game last asked, and nothing of the
// loading bar.
function everywhere(steps) {
  it('says the loading note as each page loads', () => {
    const loads = steps().filter((s) => s.kind === 'load');
    assert.ok(loads.length >= 6);
    const wrong = loads.filter((s) => !heard(s).includes(squash(LOADING)));
    assert.deepEqual(wrong.map((s) => s.name), [], `loads:\n${report(wrong)}`);
  });

  it('takes every line typed, as typed, whatever the question did before', () => {
    const lines = steps().filter((s) => s.typed !== null);
    assert.ok(lines.length >= 10);
    const wrong = lines.filter((s) => !s.shown.startsWith(`${s.typed}\n`));
    assert.deepEqual(wrong.map((s) => s.name), [], `lost keys:\n${report(wrong)}`);
  });

  it('asks the end-of-input question as one, each time it opens', () => {
    const asked = steps().filter((s) => s.kind === 'asked');
    assert.equal(asked.length, 3);
    const wrong = asked.filter((s) => !heard(s).includes(squash(QUESTION)));
    assert.deepEqual(wrong.map((s) => s.name), [], `the question:\n${report(wrong)}`);
  });

  it('says, back at the field, what the game last asked, and none of it on the way out', () => {
    const trips = steps().flatMap((s, index, all) => (s.name === 'back at the field' ? [[all[index - 1], s]] : []));
    assert.equal(trips.length, 3);
    const wrong = trips.filter(([away, back]) => !heard(back).includes(squash(back.asked)) ||
      heard(away).includes(squash(back.asked)));
    assert.deepEqual(wrong.map(([, back]) => back.asked), [], `away and back:\n${report(wrong.flat())}`);
  });

  it('says nothing of the loading bar, which Orca would give as a bare number', () => {
    const wrong = steps().filter((s) => s.spoken.some((said) => BAR.test(said)));
    assert.deepEqual(wrong.map((s) => s.name), [], `the bar heard:\n${report(wrong)}`);
  });
}

for (const [engine, open] of [['Chromium', chromium], ['Firefox', firefox]]) {
  describe(`heard with Orca, in ${engine}`, () => {
    const steps = session(engine, open);
    everywhere(steps);

    const exact = () => steps().filter((s) => s.kind === 'typed' || s.loads);

    it('hears at each step what is new, once, in order, and nothing else', () => {
      const wrong = exact().filter((s) => heard(s) !== squash(s.shown));
      assert.deepEqual(wrong.map((s) => s.name), [], `what Orca said is not what the page wrote:\n${report(wrong)}`);
    });

    it('says something of an empty line: the game still waits', () => {
      const empty = steps().find((s) => s.name === 'an empty line');
      assert.ok(heard(empty) !== '', `an empty line is heard as nothing but its key:\n${report([empty])}`);
    });

    it('reads nothing again: the opening once, at the start, no step twice, not as the question closes', () => {
      const again = steps().filter((s) => s.kind !== 'load').filter((s) => {
        const index = steps().indexOf(s);
        // What was shown in this step, and the field's name (which says
        // the last question again, as it must), are not read again.
        const rest = squash(s.spoken.filter((said) => !said.includes(LABEL)).join('')).replace(squash(s.shown), '');
        const earlier = steps().slice(0, index).flatMap((e) => e.shown.split('\n')).map(squash)
          .filter((text) => text.length >= 8 && text !== squash(LOADING));
        return earlier.some((text) => rest.includes(text));
      });
      assert.deepEqual(again.map((s) => s.name), [], `heard again:\n${report(again)}`);
    });

    it('asks the replay question once for each win, after the congratulation', () => {
      const wins = steps().filter((s) => squash(s.shown).includes(question));
      assert.equal(wins.length, 3, 'the session won three times');
      const wrong = wins.filter((s) => times(heard(s), question) !== 1 ||
        !(heard(s).indexOf(congratulation) >= 0 && heard(s).indexOf(congratulation) < heard(s).indexOf(question)));
      assert.deepEqual(wrong.map((s) => s.name), [], `the replay question:\n${report(wrong)}`);
    });

    it('begins each announcement with what is new: no name before it', () => {
      const wrong = exact().filter((s) => s.shown.trim() !== '' &&
        !heard(s).startsWith(squash(s.shown).slice(0, 12)));
      assert.deepEqual(wrong.map((s) => s.name), [], `begun with something else:\n${report(wrong)}`);
    });

    it('says each of the page\'s notes once: an empty line, the end of a run, a failed load, an older page, a new release', () => {
      const notes = steps().flatMap((s) => s.notes.filter((note) => note.trim() !== LOADING).map((note) => [s, note]));
      assert.ok(notes.length >= 6, 'the session had its notes');
      const wrong = notes.filter(([s, note]) => times(heard(s), squash(note)) !== 1);
      assert.deepEqual(wrong.map(([, note]) => note), [], `the notes:\n${report(wrong.map(([s]) => s))}`);
    });
  });
}
