'use strict';

// The page in a player's hands: on a phone, a narrow one, and a desktop
// zoomed to 200%, the controls a player needs now are there and on the
// screen, a tap on the page brings the keyboard back, and nothing pushes
// the page sideways. In Chromium; every wait has a deadline.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, PHONE, DESKTOP, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { gameWaits, typeSession, paste, ways } = require('./session.js');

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
// Resolves once the field has the focus, which a closed question gives it
// back in a task of its own; fails, naming what has it, by the deadline.
async function fieldFocused(page) {
  try {
    await page.waitForFunction(() => document.activeElement === document.getElementById('line'),
      null, { timeout: 10000 });
  } catch (error) {
    assert.fail(`the focus is on ${JSON.stringify(await focused(page))}, not in the field`);
  }
}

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
      await ways.composition.endInput(page);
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

describe('a long line being typed', () => {
  // A phone's keyboard takes part of its screen: the page's window is
  // shorter by that much. Enough guesses first for the page to scroll.
  const screens = [
    ['a 320 by 568 phone, its keyboard up', SMALL_PHONE, 300, ways.text],
    ['a 360 by 740 phone, its keyboard up', { ...PHONE, viewport: { width: 360, height: 740 } }, 420, ways.text],
    ['a 360 px desktop window', { viewport: { width: 360, height: 640 } }, 640, ways.keys],
  ];
  for (const [label, device, height, way] of screens) {
    it(`keeps the field and «Enviar» on the screen, on ${label}`, TEST, () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.setViewportSize({ width: device.viewport.width, height });
      await paste(page, '1\n'.repeat(20));
      await page.waitForFunction(() => window.adivina.output.split('? ').length === 22 && window.adivina.waiting);
      await onScreen(page, ['#line', '#send']);
      // A character at a time, as a player types: the field outgrows the
      // prompt's line and takes one of its own.
      for (const digit of '1234567890'.repeat(7)) {
        await way.type(page, digit);
      }
      assert.equal((await page.inputValue('#line')).length, 70);
      await onScreen(page, ['#line', '#send']);
    }, device));
  }
});

// What a tap on «Terminar la entrada» ends: only a run that waits, and
// only once the player has said so twice.
const endInputButton = (page) => page.getByRole('button', { name: 'Terminar la entrada' });
const ended = (page) => page.evaluate(() => window.adivina.ended);

describe('the end of input on a touch screen', () => {
  // After one tap (or click), the page asks; the game goes on waiting
  // meanwhile.
  async function askOnce(page, press) {
    await press(endInputButton(page));
    await page.getByRole('dialog').waitFor();
    assert.equal(await ended(page), false, 'one tap on «Terminar la entrada» ended the run');
  }
  const tap = (control) => control.tap();
  const click = (control) => control.click();

  // Back to the round, each way, then a guess typed on a keyboard (a
  // phone's own, or one plugged in), key by key: it goes to the field.
  const waysBack = [
    ['a tap on «Seguir jugando»', PHONE, tap, (page) => tap(page.getByRole('button', { name: 'Seguir jugando' }))],
    ['a click on «Seguir jugando», on a desktop', DESKTOP, click,
      (page) => click(page.getByRole('button', { name: 'Seguir jugando' }))],
    ['the Escape key (or a phone\'s back gesture)', PHONE, tap, (page) => page.keyboard.press('Escape')],
  ];
  for (const [label, device, press, back] of waysBack) {
    it(`never ends a round with one stray tap: ${label} goes back to it, and to the keys typed`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await ways.text.type(page, '500');
        await press(page.getByRole('button', { name: 'Enviar' }));
        assert.ok(await gameWaits(page));
        await askOnce(page, press);
        await back(page);
        assert.ok(await page.getByRole('dialog').isHidden());
        await fieldFocused(page);
        await page.keyboard.type('42');
        assert.equal(await page.inputValue('#line'), '42', 'the keys typed did not reach the field');
        await page.keyboard.press('Enter');
        assert.ok(await gameWaits(page));
        assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.ended]),
          [opening + high + won, false]);
      }, device));
  }

  it('ends the input once the player confirms it', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await askOnce(page, tap);
    await page.getByRole('dialog').getByRole('button', { name: 'Terminar', exact: true }).tap();
    await page.waitForFunction(() => window.adivina.ended);
    assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.status]), [opening + end, 0]);
    await fieldFocused(page);
  }, PHONE));

  // Once the page has scrolled (the header, with «Terminar la entrada»,
  // goes up after some six guesses), an answer to the question gives the
  // field back in view, with the controls that matter then.
  const answers = [
    ['«Seguir jugando»', (page) => page.getByRole('button', { name: 'Seguir jugando' }).tap(), ['#line', '#send']],
    ['Escape', (page) => page.keyboard.press('Escape'), ['#line', '#send']],
    ['«Terminar»', (page) => page.getByRole('dialog').getByRole('button', { name: 'Terminar', exact: true }).tap(),
      ['#line', '#again']],
  ];
  for (const [label, answer, controls] of answers) {
    it(`brings the field back into view after ${label}, on a 360 by 740 phone`, TEST, () => withPage(async (page) => {
      for (const guess of ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12']) {
        assert.ok(await gameWaits(page));
        await ways.text.type(page, guess);
        await page.keyboard.press('Enter');
      }
      assert.ok(await gameWaits(page));
      await onScreen(page, ['#line', '#send']);
      await askOnce(page, tap);
      await answer(page);
      await fieldFocused(page);
      await onScreen(page, controls);
    }, { ...PHONE, viewport: { width: 360, height: 740 } }));
  }
});

describe('the words a player reads', () => {
  // The notes at the end of a run and of a failed load, and the header, on
  // the device in hand: a phone has no Intro or Ctrl key, and a player
  // there needs no exit status; a desktop's player reads the status a
  // shell would give. Scripts read it in window.adivina.status either way.
  const lastLines = (page, n) => page.evaluate((count) => document.getElementById('console').innerText
    .replace(/\n+$/, '').split('\n').slice(-count), n);
  const header = (page) => page.evaluate(() => document.querySelector('header').innerText);
  const devices = [
    ['on a phone', PHONE, ways.text, {
      end: ['[Fin de la partida.]', '[Toca «Jugar otra vez».]'],
      failed: '[Toca «Intentarlo otra vez».]',
      header: (text) => !/Intro|Ctrl/.test(text) && /toca Enviar/.test(text),
    }],
    ['on a desktop', DESKTOP, ways.keys, {
      end: ['[Fin de la partida: estado de salida 0.]', '[Pulsa Intro para jugar otra vez.]'],
      failed: '[Pulsa Intro para intentarlo otra vez.]',
      header: (text) => /pulsa Intro o Enviar/.test(text) && /Ctrl-D termina la entrada/.test(text),
    }],
  ];
  for (const [label, device, way, words] of devices) {
    it(`say what the player can do ${label}`, TEST, async () => {
      await withPage(async (page) => {
        await typeSession(page, '42\nn\n', way);
        assert.deepEqual(await lastLines(page, 2), words.end);
        assert.equal(await page.evaluate(() => window.adivina.status), 0);
        assert.equal(await page.locator('#again').textContent(), 'Jugar otra vez');
        assert.ok(words.header(await header(page)), `the header says ${JSON.stringify(await header(page))}`);
      }, device);
      const { page } = await openPage(browser, server.origin, device);
      try {
        await page.route(/\/adivina[^/]*\.wasm$/, (route) => route.fulfill({ status: 503, body: '' }));
        await page.goto(`${server.origin}/`);
        await page.waitForFunction(() => window.adivina && window.adivina.ended);
        assert.deepEqual(await lastLines(page, 2),
          ['[No se pudo cargar el juego: el servidor respondió 503 al pedir el juego.]', words.failed]);
        assert.equal(await page.evaluate(() => window.adivina.status), 127);
        // Nothing to type a number into, nor «Enviar» to tap: the header
        // says only what the game is.
        assert.equal(await header(page), 'adivina\n\nAdivina el número del 1 al 1000.');
      } finally {
        await page.close();
      }
    });
  }
});

describe('the buttons pressed from the keyboard', () => {
  // Tab (or Shift+Tab) from the field to the button, then Space or Enter:
  // the button does its work, and the focus is back in the field, where
  // the next line goes.
  const presses = [
    ['«Enviar», with Tab and Space', ['Tab', 'Space'], '500', opening + high],
    ['«Enviar», with Tab and Enter', ['Tab', 'Enter'], '500', opening + high],
    // The page asks, its answer «Seguir jugando» in the focus.
    ['«Terminar la entrada», with Shift+Tab and Space, then Space to go on', ['Shift+Tab', 'Space', 'Space'],
      '', opening],
    // Escape has no button's handler to bring the focus back: the browser
    // gives it to the button that opened the question.
    ['«Terminar la entrada», with Shift+Tab and Space, then Escape to go on', ['Shift+Tab', 'Space', 'Escape'],
      '', opening],
  ];
  for (const [label, keys, line, output] of presses) {
    it(label, TEST, () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.keyboard.type(line);
      for (const key of keys) {
        await page.keyboard.press(key);
      }
      assert.ok(await gameWaits(page), 'the run ended');
      assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.ended]), [output, false]);
      await fieldFocused(page);
      await page.keyboard.type('42');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal(await page.evaluate(() => window.adivina.output), output + won);
    }));
  }

  it('«Jugar otra vez», with Tab and Space', TEST, () => withPage(async (page) => {
    await typeSession(page, '42\nn\n');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'again');
    await page.keyboard.press('Space');
    assert.ok(await gameWaits(page));
    await fieldFocused(page);
    await page.keyboard.type('42');
    await page.keyboard.press('Enter');
    assert.ok(await gameWaits(page));
    assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.runs]), [opening + won, 2]);
  }));
});

describe('the controls in a later run', () => {
  const restarts = [
    ['started with Enter', (page) => page.keyboard.press('Enter')],
    ['started with «Jugar otra vez»', (page) => page.getByRole('button', { name: 'Jugar otra vez' }).tap()],
  ];
  for (const [label, restart] of restarts) {
    it(`are all back, and each works, in the second and third runs, ${label}`, TEST, () => withPage(async (page) => {
      await typeSession(page, '42\nn\n', ways.text);
      for (const run of [2, 3]) {
        await restart(page);
        assert.ok(await gameWaits(page));
        assert.equal(await page.evaluate(() => window.adivina.runs), run);
        // Brought into view at the next frame.
        await onScreen(page, ['#line', '#send']);
        assert.deepEqual(await controlsBelowTheField(page), ['Enviar']);
        assert.ok(await endInputButton(page).isVisible(), '«Terminar la entrada» is not shown');
        assert.ok(await page.locator('#again').isHidden(), '«Jugar otra vez» still shown');
        await ways.text.type(page, '500');
        await page.getByRole('button', { name: 'Enviar' }).tap();
        assert.ok(await gameWaits(page));
        await ways.text.endInput(page);
        await page.waitForFunction(() => window.adivina.ended);
        assert.deepEqual(await page.evaluate(() => [window.adivina.output, window.adivina.status]),
          [opening + high + end, 0], `run ${run}`);
      }
    }, PHONE));
  }
});
