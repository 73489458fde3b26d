'use strict';

// The page in a player's hands: on a phone, a narrow one, and a desktop
// zoomed to 200%, the controls a player needs now are there and on the
// screen, a tap on the page brings the keyboard back, and nothing pushes
// the page sideways. In Chromium; every wait has a deadline.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, PHONE, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { gameWaits, typeSession, ways } = require('./session.js');

const { texts: { opening, high, won, end } } = readDialogueTable();
const TEST = { timeout: 60000 };

// A desktop's window at 200% zoom: half as many CSS pixels each way.
const ZOOMED = { viewport: { width: 500, height: 350 }, deviceScaleFactor: 2 };
const SMALL_PHONE = { ...PHONE, viewport: { width: 320, height: 568 } };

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

async function withPage(test, device) {
  const { page, foreign, errors } = await openPage(browser, server.origin, device);
  try {
    await page.goto(`${server.origin}/`);
    await test(page);
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(errors, [], 'errors in the console');
  } finally {
    await page.close();
  }
}

const focused = (page) => page.evaluate(() => document.activeElement.id);

// Resolves once every element the selectors name is wholly on the screen
// (the visual viewport, above a phone's keyboard too); fails, naming
// where each is, if that does not happen by the deadline.
async function onScreen(page, selectors) {
  const where = () => page.evaluate((names) => {
    const screen = window.visualViewport;
    return names.map((name) => {
      const box = document.querySelector(name).getBoundingClientRect();
      const seen = box.height > 0 && box.top >= screen.offsetTop - 1 &&
        box.bottom <= screen.offsetTop + screen.height + 1 &&
        box.left >= -1 && box.right <= screen.width + 1;
      return { name, seen, top: Math.round(box.top), bottom: Math.round(box.bottom) };
    });
  }, selectors);
  try {
    await page.waitForFunction((names) => names.every((name) => {
      const box = document.querySelector(name).getBoundingClientRect();
      const screen = window.visualViewport;
      return box.height > 0 && box.top >= screen.offsetTop - 1 &&
        box.bottom <= screen.offsetTop + screen.height + 1 && box.left >= -1 && box.right <= screen.width + 1;
    }), selectors, { timeout: 10000 });
  } catch (error) {
    assert.fail(`not on the screen: ${JSON.stringify(await where())}`);
  }
}

// The controls a tap can reach between the field and the screen's
// bottom, by their names.
const controlsBelowTheField = (page) => page.evaluate(() => {
  const field = document.getElementById('line').getBoundingClientRect();
  const names = new Set();
  for (let y = field.bottom + 1; y < window.innerHeight; y += 8) {
    for (let x = 2; x < window.innerWidth; x += 8) {
      const control = document.elementFromPoint(x, y)?.closest('button, input, a');
      if (control) {
        names.add(control.textContent.trim() || control.id);
      }
    }
  }
  return [...names];
});

describe('the send control', () => {
  for (const [label, device, tap] of [
    ['tapped on a phone', PHONE, (page) => page.getByRole('button', { name: 'Enviar' }).tap()],
    ['clicked on a desktop', ZOOMED, (page) => page.getByRole('button', { name: 'Enviar' }).click()],
  ]) {
    it(`hands the line over as Enter does, ${label}, the field keeping the focus`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await ways.text.type(page, '500');
        await tap(page);
        assert.ok(await gameWaits(page));
        assert.equal(await page.evaluate(() => window.adivina.output), opening + high);
        assert.equal(await page.inputValue('#line'), '');
        assert.equal(await focused(page), 'line');
      }, device));
  }

  it('is the only control beside the field; the end of input is kept apart, and still ends it', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await ways.text.type(page, '500');
      assert.deepEqual(await controlsBelowTheField(page), ['Enviar']);
      await page.getByRole('button', { name: 'Enviar' }).tap();
      assert.ok(await gameWaits(page));
      await page.getByRole('button', { name: 'Terminar la entrada' }).tap();
      await page.waitForFunction(() => window.adivina.ended);
      assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.status]),
        [opening + high + end, 0]);
    }, PHONE));
});

describe('a tap on the page', () => {
  // Where a phone's player taps to get the keyboard back: the empty screen
  // below the console (most of it at the first prompt), the header's text.
  const places = [
    ['below the console', (box) => ({ x: box.width / 2, y: box.height - 20 })],
    ['on the header\'s text', () => ({ x: 40, y: 10 })],
  ];
  for (const [label, where] of places) {
    it(`${label} focuses the field`, TEST, () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.evaluate(() => document.activeElement.blur());
      const { x, y } = where(page.viewportSize());
      await page.touchscreen.tap(x, y);
      assert.equal(await focused(page), 'line');
      await ways.text.type(page, '42');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal(await page.evaluate(() => window.adivina.output), opening + won);
    }, PHONE));
  }
});

describe('the controls that matter now, on the screen', () => {
  for (const [label, device] of [['on a 320 by 568 phone', SMALL_PHONE], ['at 200% zoom', ZOOMED]]) {
    it(`the field and the send control while playing, and the button to play again at the end, ${label}`,
      TEST, () => withPage(async (page) => {
        const way = device === ZOOMED ? ways.keys : ways.text;
        // Enough guesses to fill the screen.
        for (const guess of ['1', '2', '3', '4', '5', '6']) {
          assert.ok(await gameWaits(page));
          await way.type(page, guess);
          await way.enter(page);
        }
        assert.ok(await gameWaits(page));
        await onScreen(page, ['#line', '#send']);
        await typeSession(page, '42\nn\n', way);
        await onScreen(page, ['#again']);
      }, device));
  }
});

describe('the header', () => {
  // Every width from a narrow phone to a desktop at 200% zoom.
  it('never breaks «Ctrl-D» across two lines', TEST, () => withPage(async (page) => {
    for (let width = 200; width <= 700; width += 10) {
      await page.setViewportSize({ width, height: 600 });
      const lines = await page.evaluate(() => {
        const walker = document.createTreeWalker(document.querySelector('header'), NodeFilter.SHOW_TEXT);
        const tops = new Set();
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.data.indexOf('Ctrl-D');
          if (at >= 0) {
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + 'Ctrl-D'.length);
            [...range.getClientRects()].filter((r) => r.width > 0).forEach((r) => tops.add(Math.round(r.top)));
          }
        }
        return tops.size;
      });
      assert.equal(lines, 1, `«Ctrl-D» on ${lines} lines at ${width} px`);
    }
  }, ZOOMED));
});

describe('a long line with no spaces', () => {
  // A long number, or a pasted string: wrapped on the page, never pushing
  // it sideways, as typed and once handed over.
  for (const width of [320, 360]) {
    it(`keeps the page within a ${width} px phone's width`, TEST, () => withPage(async (page) => {
      const wide = () => page.evaluate(() => ({
        page: document.scrollingElement.scrollWidth,
        window: window.innerWidth,
        field: Math.round(document.getElementById('line').getBoundingClientRect().right),
      }));
      assert.ok(await gameWaits(page));
      await ways.text.type(page, '7'.repeat(300));
      let seen = await wide();
      assert.ok(seen.page <= seen.window && seen.field <= seen.window, `typed: ${JSON.stringify(seen)}`);
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      await ways.text.type(page, 'x'.repeat(300));
      seen = await wide();
      assert.ok(seen.page <= seen.window && seen.field <= seen.window, `handed over: ${JSON.stringify(seen)}`);
    }, { ...PHONE, viewport: { width, height: 640 } }));
  }
});
