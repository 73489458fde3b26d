'use strict';

// The page as a blind player hears it: Orca on the page in Chromium and in
// Firefox, each headed on Orca's display, playing a session step by step,
// and judged on the text Orca spoke at each step. What each step must be
// heard to say is what the page wrote in it (the transcript's new text),
// so that these tests hold whatever the game and the page write. Every
// wait has a deadline (see screen_reader.js); a session takes about a
// minute in each browser.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const {
  serve, chromiumPath, CHROMIUM_ARGS, BUILD, PAGE,
} = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { startScreenReader } = require('./screen_reader.js');

const SESSION = { timeout: 300000 };
// Where what Orca said is kept for a reader: its whole debug record, and
// for each browser the session's steps, what the page showed and what
// Orca said.
const HEARD = path.join(BUILD, 'orca');
const DEADLINE = 60000;

// Speech and screen compared as text: without the white space, which Orca
// and the browsers lay out each in their own way.
const squash = (text) => text.replace(/\s+/g, '');
// What Orca says of a progress bar's update, in Spanish: its value, and
// first which bar it is when the last update Orca gave was another bar's
// (seen in Firefox, whose bar is a new one each time the page shows it).
const BAR = /^(?:barra de progreso \d+\.?\s*)?(?:\d+ porciento\.?)?$/i;
const times = (text, part) => (part === '' ? 0 : text.split(part).length - 1);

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

// A browser on Orca's display with one page, which it opens at url, and
// what the session does with it, alike in both.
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
// field's label, and whether the game runs on, or has not yet begun.
const pageNow = (page) => page.evaluate(() => {
  const transcript = document.getElementById('transcript');
  return {
    shown: transcript.textContent,
    notes: [...transcript.querySelectorAll('.note')].map((note) => note.textContent),
    output: window.adivina ? window.adivina.output : '',
    label: document.getElementById('line').getAttribute('aria-label'),
    loaded: document.readyState === 'complete' && window.adivina !== undefined,
    settled: window.adivina !== undefined && (window.adivina.waiting || window.adivina.ended),
  };
});
const BLANK = { shown: '', notes: [], output: '' };

// Resolves to what the page shows once ready(it) holds.
async function pageOnce(page, ready) {
  const deadline = Date.now() + DEADLINE;
  for (;;) {
    const now = await pageNow(page);
    if (ready(now)) {
      return now;
    }
    assert.ok(Date.now() < deadline, 'the page did not get to where the step takes it');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Plays a session as a blind player does, and records each step: what
// the page newly showed, its new notes, what the game last asked, what
// Orca said. A step's speech is the page's alone (exact) unless a page
// loads or the focus moves in it.
async function play(reader, open) {
  const steps = [];
  const game = await host();
  let browser = null;
  let before = BLANK;
  let asked = '';
  const saysLabel = (said, now) => said.some((s) => s.includes(now.label));
  // act: what the player does; ready: the page is done with it; heard:
  // Orca has said what it is expected to (by default, what the page
  // showed); fresh: a new page; loads: the game's module loads in it,
  // its loading bar on the screen.
  async function step(name, act, {
    exact = true, ready = (now) => now.settled, heard = null, fresh = false, loads = false,
  } = {}) {
    const mark = reader.mark;
    const start = fresh ? BLANK : before;
    await act();
    const now = await pageOnce(browser.page, ready);
    const shown = now.shown.slice(start.shown.length);
    const written = now.output.slice(start.output.length);
    if (written !== '') {
      asked = written;
    }
    const spoken = await reader.hear(mark, (said) => (heard ? heard(said, now)
      : squash(said.join('')).includes(squash(shown))));
    before = now;
    steps.push({ name, shown, notes: now.notes.slice(start.notes.length), asked, spoken, exact, loads });
  }
  const loading = { exact: false, ready: (now) => now.loaded, heard: saysLabel };
  const type = (line) => async () => {
    await browser.page.keyboard.type(line);
    await browser.page.keyboard.press('Enter');
  };
  // Away from the field and back, with the keyboard.
  async function away() {
    await step('away from the field', () => browser.page.keyboard.press('Tab'),
      { exact: false, heard: (said) => said.length > 0 });
    await step('back at the field', async () => {
      await browser.page.keyboard.down('Shift');
      await browser.page.keyboard.press('Tab');
      await browser.page.keyboard.up('Shift');
    }, { exact: false, heard: saysLabel });
  }

  try {
    // Loading, then the game: its opening, guesses, a win, a new round,
    // the end, and another run.
    const release = game.hold();
    await step('while it loads', async () => {
      browser = await open(reader.env, game.url);
    }, loading);
    await step('the opening', () => release(), { loads: true });
    await away();
    await step('500', type('500'));
    await step('250', type('250'));
    await step('an empty line', type(''));
    await away();
    await step('42', type('42'));
    await away();
    await step('s', type('s'));
    await step('468', type('468'));
    await step('n', type('n'));
    await step('Enter, for another run', type(''));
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
  } finally {
    if (browser) {
      await browser.close();
    }
    await game.close();
  }
  return steps;
}

const quote = (text) => JSON.stringify(text).slice(1, -1);
const report = (steps) => steps.map(({ name, shown, spoken }) => `${name}:\n  shown: ${JSON.stringify(shown)}\n` +
  `  heard: ${JSON.stringify(spoken)}`).join('\n');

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

for (const [engine, open] of [['Chromium', chromium], ['Firefox', firefox]]) {
  describe(`heard with Orca, in ${engine}`, () => {
    let steps = [];
    before(async () => {
      steps = await play(reader, open);
      fs.writeFileSync(path.join(HEARD, `${engine.toLowerCase()}.txt`), steps.map((s) => `${s.name}\n` +
        `  shown: ${quote(s.shown)}\n${s.spoken.map((said) => `  said:  ${quote(said)}\n`).join('')}`).join(''));
    }, SESSION);

    const exact = () => steps.filter((s) => s.exact);
    // While the module loads, Orca may also give the loading bar's value
    // (at most every ten seconds, as it does any progress bar's), which
    // the page shows as the bar.
    const heard = (s) => squash(s.spoken.filter((said) => !(s.loads && said.trim() && BAR.test(said.trim())))
      .join(''));

    it('hears at each step what is new, once, in order, and nothing else', () => {
      const wrong = exact().filter((s) => heard(s) !== squash(s.shown));
      assert.deepEqual(wrong.map((s) => s.name), [], `what Orca said is not what the page wrote:\n${report(wrong)}`);
    });

    it('reads nothing again: the opening once, at the start, and no step twice', () => {
      const again = exact().filter((s) => {
        const index = steps.indexOf(s);
        const rest = heard(s).replace(squash(s.shown), '');
        const earlier = steps.slice(0, index).flatMap((e) => e.shown.split('\n')).map(squash)
          .filter((line) => line.length >= 8);
        return earlier.some((line) => rest.includes(line));
      });
      assert.deepEqual(again.map((s) => s.name), [], `heard again:\n${report(again)}`);
    });

    it('asks the replay question once for each win, after the congratulation', () => {
      const wins = steps.filter((s) => squash(s.shown).includes(question));
      assert.equal(wins.length, 2, 'the session won twice');
      const wrong = wins.filter((s) => times(heard(s), question) !== 1 ||
        !(heard(s).indexOf(congratulation) >= 0 && heard(s).indexOf(congratulation) < heard(s).indexOf(question)));
      assert.deepEqual(wrong.map((s) => s.name), [], `the replay question:\n${report(wrong)}`);
    });

    it('begins each announcement with what is new: no name before it', () => {
      const wrong = exact().filter((s) => s.shown.trim() !== '' &&
        !heard(s).startsWith(squash(s.shown).slice(0, 12)));
      assert.deepEqual(wrong.map((s) => s.name), [], `begun with something else:\n${report(wrong)}`);
    });

    it('says, back at the field, what the game last asked, and none of it on the way out', () => {
      const trips = steps.flatMap((s, index) => (s.name === 'back at the field' ? [[steps[index - 1], s]] : []));
      assert.equal(trips.length, 3);
      const wrong = trips.filter(([away, back]) => !heard(back).includes(squash(back.asked)) ||
        heard(away).includes(squash(back.asked)));
      assert.deepEqual(wrong.map(([, back]) => back.asked), [], `away and back:\n${report(wrong.flat())}`);
    });

    it('says each of the page\'s notes once: the end of a run, a failed load, an older page', () => {
      const notes = steps.flatMap((s) => s.notes.map((note) => [s, note]));
      assert.ok(notes.length >= 3, 'the session had its notes');
      const wrong = notes.filter(([s, note]) => times(heard(s), squash(note)) !== 1);
      assert.deepEqual(wrong.map(([, note]) => note), [], `the notes:\n${report(wrong.map(([s]) => s))}`);
    });
  });
}
