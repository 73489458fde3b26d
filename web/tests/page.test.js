'use strict';

// The game's page in real Chromium: the dialogue table typed at the
// keyboard, line editing, paste, the end of input, new runs, and what the
// page loads. Every wait has a deadline.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { gameWaits, typeable, typeSession, screenLines } = require('./session.js');

const { texts, cases } = readDialogueTable();
const { opening, prompt, low, won, end } = texts;
const TEST = { timeout: 60000 };

let server;
let browser;

before(async () => {
  server = await serve(PAGE);
  browser = await launch();
});

after(async () => {
  await browser.close();
  await server.close();
});

// A fresh page on the game; the test gets it, and afterwards it is checked
// for requests to other origins and for errors in the console.
async function withPage(test, viewport) {
  const { page, foreign, errors } = await openPage(browser, server.origin, viewport);
  try {
    await page.goto(`${server.origin}/`);
    await test(page);
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(errors, [], 'errors in the console');
  } finally {
    await page.close();
  }
}

const state = (page) => page.evaluate(() => ({
  output: window.adivina.output,
  ended: window.adivina.ended,
  status: window.adivina.status,
  runs: window.adivina.runs,
}));

describe('the dialogue table, typed', () => {
  for (const session of cases.filter((c) => typeable(c.input))) {
    it(session.name, TEST, () => withPage(async (page) => {
      await typeSession(page, session.input);
      const { output, status } = await state(page);
      assert.equal(output, session.output);
      assert.equal(status, 0);
    }));
  }
});

describe('typing as at a terminal', () => {
  it('shows the dialogue with what was typed, a line end starting a new line', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '500\n42\nn\n');
      const lines = await screenLines(page);
      // As at a console: the echo of Enter ends the answer's line, and the
      // game's own line end after the answer leaves an empty one.
      assert.deepEqual(lines, [
        'Yo he pensado unvalor entre 1 y 1000. ',
        'Puedes acertar mi numero?',
        'Porfavor, escribe tu primer numero.',
        '? 500',
        'El valor es muy alto. Porfavor, intenta de nuevo..',
        '? 42',
        '',
        'EXCELENTE! LO LOGRASTE!',
        'Quieres jugar de nuevo?(s o n)? n',
        '',
        '[Fin de la partida: estado de salida 0.]',
        '[Pulsa Intro para jugar otra vez.]',
      ]);
    }));

  it('keeps lines typed before the game asks for them, in order', TEST,
    () => withPage(async (page) => {
      await page.waitForFunction(() => window.adivina !== undefined);
      await page.keyboard.type('500\n250\n42\ns\n468\nn\n');
      await page.waitForFunction(() => window.adivina.ended);
      const { output, status } = await state(page);
      const high = texts.high;
      assert.equal(output, opening + high + high + won + end + opening + won + end);
      assert.equal(status, 0);
    }));

  it('erases with Backspace within the line typed, never past its start', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      for (let i = 0; i < 4; i += 1) {
        await page.keyboard.press('Backspace');
      }
      await page.keyboard.type('5\t0');
      for (let i = 0; i < 3; i += 1) {
        await page.keyboard.press('Backspace');
      }
      await page.keyboard.type('41');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      const lines = await screenLines(page);
      assert.equal(lines[3], '? 42');
      const { output } = await state(page);
      assert.equal(output, opening + won);
    }));

  it('takes a paste of 10,000 guesses as if typed', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await page.evaluate(() => window.adivina.terminal.paste(`${'1\n'.repeat(9999)}42\n`));
    assert.ok(await gameWaits(page));
    const { output } = await state(page);
    assert.equal(output, opening + low.repeat(9999) + won);
  }));

  it('hands characters beyond ASCII to the game as UTF-8, unreadable there', TEST,
    () => withPage(async (page) => {
      await typeSession(page, 'ñandú\n42\nn\n');
      const { output } = await state(page);
      assert.equal(output, opening + prompt + won + end);
    }));
});

describe('the end of input and of a run', () => {
  it('ends the input with Ctrl-D at a prompt', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => window.adivina.ended);
    assert.deepEqual(await state(page), { output: opening + end, ended: true, status: 0, runs: 1 });
  }));

  it('ends the input with Ctrl-D at the replay question', TEST, () => withPage(async (page) => {
    await typeSession(page, '42\n');
    assert.deepEqual(await state(page), { output: opening + won + end, ended: true, status: 0, runs: 1 });
  }));

  it('starts a new run on Enter after the end, from the first secret again', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '42\ns\n468\nn\n');
      await page.keyboard.type('500');  // ignored: no game is running
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.deepEqual(await state(page), { output: opening, ended: false, status: null, runs: 2 });
      await typeSession(page, '42\nn\n');
      assert.deepEqual(await state(page), { output: opening + won + end, ended: true, status: 0, runs: 2 });
    }));
});

describe('the page', () => {
  it('is Spanish, has a screen reader mode, and fits a phone', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      const facts = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        screenReader: window.adivina.terminal.options.screenReaderMode,
        accessible: document.querySelector('.xterm-accessibility') !== null,
        cols: window.adivina.terminal.cols,
        overflow: document.scrollingElement.scrollWidth > window.innerWidth,
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
      }));
      assert.equal(facts.lang, 'es');
      assert.match(facts.title, /adivina el número/);
      assert.equal(facts.screenReader, true);
      assert.ok(facts.accessible, 'the screen reader tree is on the page');
      assert.ok(facts.cols >= 52, `the longest line fits: ${facts.cols} columns`);
      assert.equal(facts.overflow, false);
      assert.match(facts.policy, /script-src 'self' 'wasm-unsafe-eval';/);
      // The terminal follows the window.
      await page.setViewportSize({ width: 1000, height: 700 });
      await page.waitForFunction(() => window.adivina.terminal.rows > 30);
    }, { width: 360, height: 640 }));
});
