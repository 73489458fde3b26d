'use strict';

// The dialogue table typed with key presses in the other engines players
// have: Firefox (Debian's firefox-esr, driven by puppeteer-core over
// WebDriver BiDi) and WebKit (Debian's WebKitGTK MiniBrowser, driven by
// selenium-webdriver through WebKitWebDriver on a virtual X display, as
// webkit.js starts it).
// Each case byte-exact against the table, failing on any page error.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const { serve, RECORDER, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { typeable, inputLines } = require('./session.js');
const { startWebKit } = require('./webkit.js');

const { cases, texts: { opening, won } } = readDialogueTable();
const TEST = { timeout: 60000 };

// What a test needs of a browser, whichever drives it.
// open(url), script(fn source, ...args), type(text), enter(), endInput(),
// close(); Firefox's also resize(width, height), click(selector) and
// press(key).
async function firefox() {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    timeout: 60000,
  });
  let page = null;
  const errors = [];
  return {
    errors,
    async open(url) {
      if (page) {
        await page.close();
      }
      page = await browser.newPage();
      errors.length = 0;
      page.on('pageerror', (error) => errors.push(String(error)));
      page.on('console', (message) => {
        if (message.type() === 'error') {
          errors.push(message.text());
        }
      });
      await page.goto(url);
    },
    script: (source) => page.evaluate(`(${source})()`),
    resize: (width, height) => page.setViewport({ width, height }),
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    enter: () => page.keyboard.press('Enter'),
    async endInput() {
      await page.keyboard.down('Control');
      await page.keyboard.press('d');
      await page.keyboard.up('Control');
    },
    close: () => browser.close(),
  };
}

// WebKitGTK's MiniBrowser, its keys synthesized by WebDriver
// (webkit.test.js types into it through X, as a person does).
async function webkit() {
  const { Key } = require('selenium-webdriver');
  const browser = await startWebKit();
  return {
    errors: [],
    open: (url) => browser.driver.get(url),
    script: browser.script,
    type: (text) => browser.keys(text),
    enter: () => browser.keys(Key.ENTER),
    endInput: () => browser.keys(Key.chord(Key.CONTROL, 'd')),
    close: browser.close,
  };
}

// Waits, by polling, until the game waits for input or has ended; true if
// it waits.
async function gameWaits(browser) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const now = await browser.script(`() => window.adivina ?
      (window.adivina.ended ? 'ended' : (window.adivina.waiting ? 'waits' : '')) : ''`);
    if (now !== '') {
      return now === 'waits';
    }
    assert.ok(Date.now() < deadline, 'the game neither waits nor ends');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits, by polling, until source (a function's text) is true in the
// page; fails, saying what did not happen, by the deadline.
async function until(browser, source, what) {
  const deadline = Date.now() + 20000;
  while (!(await browser.script(source))) {
    assert.ok(Date.now() < deadline, what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function typeSession(browser, input) {
  for (const line of inputLines(input)) {
    if (!(await gameWaits(browser))) {
      return;
    }
    if (line.endsWith('\n')) {
      if (line.length > 1) {
        await browser.type(line.slice(0, -1));
      }
      await browser.enter();
    } else {
      await browser.type(line);
      await browser.endInput();
    }
  }
  if (await gameWaits(browser)) {
    await browser.endInput();
  }
  while (await gameWaits(browser)) {
    // the last end of input is on its way
  }
}

const engines = [['Firefox', firefox], ['WebKit', webkit]];

for (const [name, start] of engines) {
  describe(`the dialogue table, typed in ${name}`, () => {
    let server;
    let browser;

    before(async () => {
      server = await serve(PAGE, { firstScript: RECORDER });
      browser = await start();
    });

    after(async () => {
      await browser.close();
      await server.close();
    });

    for (const session of cases.filter((c) => typeable(c.input))) {
      it(session.name, TEST, async () => {
        await browser.open(`${server.origin}/`);
        await typeSession(browser, session.input);
        const result = await browser.script(`() => ({
          output: window.adivina.output, status: window.adivina.status,
          errors: window.pageErrors })`);
        assert.equal(result.output, session.output);
        assert.equal(result.status, 0);
        assert.deepEqual([...result.errors, ...browser.errors], [], 'page errors');
      });
    }
  });
}

// A connection cut halfway through the module: the player is told so, in
// each engine as in Chromium, and nothing else goes wrong on the page.
for (const [name, start] of engines) {
  describe(`a connection cut during the load, in ${name}`, () => {
    let server;
    let browser;

    before(async () => {
      server = await serve(PAGE, {
        firstScript: RECORDER,
        answer(pathname, request, response) {
          if (!pathname.endsWith('.wasm')) {
            return false;
          }
          const body = fs.readFileSync(path.join(PAGE, pathname));
          response.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Length': body.length });
          response.write(body.subarray(0, body.length >> 1), () => setTimeout(() => request.socket.destroy(), 100));
          return true;
        },
      });
      browser = await start();
    });

    after(async () => {
      await browser.close();
      await server.close();
    });

    it('says the connection was cut, with no error on the page', TEST, async () => {
      await browser.open(`${server.origin}/`);
      assert.equal(await gameWaits(browser), false);
      // The page's record of an error it did not handle is written a task
      // after the error: two tasks on, it is there.
      await browser.script('() => new Promise((resolve) => setTimeout(() => setTimeout(resolve)))');
      const result = await browser.script(`() => ({
        lines: document.getElementById('transcript').textContent.split('\\n'),
        status: window.adivina.status, errors: window.pageErrors })`);
      assert.deepEqual({
        lines: result.lines.slice(-3), status: result.status, errors: [...result.errors, ...browser.errors],
      }, {
        lines: ['[No se pudo cargar el juego: se cortó la conexión con el servidor.]',
          '[Pulsa Intro para intentarlo otra vez.]', ''],
        status: 127,
        errors: [],
      });
    });
  });
}

describe('a long line typed in a 360 px window of Firefox', () => {
  let server;
  let browser;

  before(async () => {
    server = await serve(PAGE, { firstScript: RECORDER });
    browser = await firefox();
  });

  after(async () => {
    await browser.close();
    await server.close();
  });

  // Whether the field and the send button are wholly in the window.
  const onScreen = () => browser.script(`() => ['line', 'send'].map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return { id, seen: box.height > 0 && box.top >= -1 && box.bottom <= window.innerHeight + 1 &&
      box.left >= -1 && box.right <= window.innerWidth + 1, top: Math.round(box.top), bottom: Math.round(box.bottom) };
  })`);
  async function shown(what) {
    const deadline = Date.now() + 10000;
    let seen = await onScreen();
    while (!seen.every((box) => box.seen)) {
      assert.ok(Date.now() < deadline, `${what}, not on the screen: ${JSON.stringify(seen)}`);
      await new Promise((resolve) => setTimeout(resolve, 25));
      seen = await onScreen();
    }
  }

  it('keeps the field and «Enviar» on the screen', TEST, async () => {
    await browser.open(`${server.origin}/`);
    await browser.resize(360, 640);
    // Enough guesses for the page to scroll.
    for (let i = 0; i < 16; i += 1) {
      assert.ok(await gameWaits(browser));
      await browser.type('1');
      await browser.enter();
    }
    assert.ok(await gameWaits(browser));
    await shown('after 16 guesses');
    await browser.type('1234567890'.repeat(7));
    assert.equal(await browser.script('() => document.getElementById(\'line\').value.length'), 70);
    await shown('with 70 characters typed');
    assert.deepEqual(await browser.script('() => window.pageErrors'), []);
  });
});

// The answer to one run's question is not the next run's: the «Terminar»
// of a run that ended must not end the next run's round when its question
// is closed with Escape (Firefox kept a modal dialog's returnValue from one
// opening to the next).
describe('the end-of-input question asked over two runs in Firefox', () => {
  let server;
  let browser;

  before(async () => {
    server = await serve(PAGE, { firstScript: RECORDER });
    browser = await firefox();
  });

  after(async () => {
    await browser.close();
    await server.close();
  });

  const asking = (open) => `() => document.getElementById('end-confirm').matches(':popover-open') === ${open}`;

  it('ends the first run once confirmed, and Escape in the second goes back to its round', TEST, async () => {
    await browser.open(`${server.origin}/`);
    assert.ok(await gameWaits(browser));
    await browser.click('#end-input');
    await until(browser, asking(true), 'the first run did not ask');
    await browser.click('#end-yes');
    await until(browser, '() => window.adivina.ended', 'the first run did not end');
    await browser.enter();
    await until(browser, '() => window.adivina.runs === 2', 'no second run');
    assert.ok(await gameWaits(browser));
    await browser.click('#end-input');
    await until(browser, asking(true), 'the second run did not ask');
    await browser.press('Escape');
    await until(browser, asking(false), 'Escape left the question open');
    await until(browser, '() => document.activeElement === document.getElementById(\'line\')',
      'the focus is not back in the field');
    await browser.type('42');
    await browser.enter();
    await gameWaits(browser);
    // Had the round been ended, Enter would have started a third run.
    const { output, runs, errors } = await browser.script(`() => ({
      output: window.adivina.output, runs: window.adivina.runs, errors: window.pageErrors })`);
    assert.equal(runs, 2, 'Escape ended the second run\'s round');
    assert.equal(output, opening + won);
    assert.deepEqual(errors, [], 'page errors');
  });
});
