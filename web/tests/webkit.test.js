'use strict';

// The page in WebKit, the engine of every iPhone browser, typed as a person
// types: WebKitGTK's MiniBrowser taking real X key events, which GTK's input
// method composes (keyCode 229, composition events, and in this WebKit an
// empty compositionend before the one that carries the text), and pastes
// from the X clipboard; what the page did is read back through WebDriver.
// Every wait has a deadline.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');

const { serve, RECORDER, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { startWebKit } = require('./webkit.js');

const { texts: { opening, prompt, high, won, end } } = readDialogueTable();
const TEST = { timeout: 90000 };

let server;
let browser;

before(async () => {
  server = await serve(PAGE, { firstScript: RECORDER });
  browser = await startWebKit();
});

after(async () => {
  if (browser) {
    await browser.close();
  }
  await server.close();
});

// What a script and the player see: the game's state, the field, and the
// console's lines as they are drawn (its rendered text).
const now = () => browser.script(`() => {
  const field = document.getElementById('line');
  return {
    output: window.adivina.output, status: window.adivina.status,
    ended: window.adivina.ended, waiting: window.adivina.waiting,
    field: field.value, lines: document.getElementById('console').innerText.split('\\n'),
    errors: window.pageErrors,
  };
}`);

// Resolves to the state once test(state) holds; fails with the state
// otherwise.
async function until(test, what) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const state = await now();
    if (test(state)) {
      return state;
    }
    assert.ok(Date.now() < deadline, `${what}; the page now: ${JSON.stringify(state)}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

async function open() {
  await browser.driver.get(`${server.origin}/`);
  return until((s) => s.waiting && s.output === opening, 'the game never asked for a guess');
}

describe('WebKit typed into from the keyboard', () => {
  it('shows the whole line in the field as it is typed', TEST, async () => {
    await open();
    await browser.x.type('600 300');
    await until((s) => s.field === '600 300', 'the field never held what was typed');
    const field = await browser.script(`() => {
      const field = document.getElementById('line');
      return { width: field.clientWidth, text: field.scrollWidth, scrolled: field.scrollLeft,
        right: field.getBoundingClientRect().right, window: document.documentElement.clientWidth };
    }`);
    assert.ok(field.text <= field.width + 1 && field.scrolled === 0,
      `the field shows ${field.width} px of its ${field.text} px of text, scrolled by ${field.scrolled}`);
    assert.ok(field.right <= field.window, `the field ends at ${field.right} px, past the window's ${field.window}`);
    await browser.x.key('Return');
    const state = await until((s) => s.waiting && s.output === opening + high + high,
      'the game did not get both guesses');
    assert.ok(state.lines.includes('? 600 300'), `not shown as typed: ${JSON.stringify(state.lines)}`);
  });

  // Each way of typing a first line, what the field holds then, and what
  // the game makes of it; then the round is won and the game ends, typed.
  const ways = [
    ['digits and Enter', () => browser.x.type('500'), '500', high],
    ['an accent from a dead key', () => browser.x.key('dead_acute', 'e', '4'), 'é4', prompt],
    ['a Compose sequence', () => browser.x.key('Multi_key', 'question', 'question', '7'), '¿7', prompt],
    ['Ctrl+Shift+U and a code', () => browser.x.key('ctrl+shift+u', '0', '0', 'f', '1', 'space', '9'), 'ñ9', prompt],
  ];
  for (const [label, type, typed, answer] of ways) {
    it(`takes ${label}, once, as the field shows it`, TEST, async () => {
      await open();
      await type();
      await until((s) => s.field === typed, `the field does not hold ${JSON.stringify(typed)}`);
      await browser.x.key('Return');
      let state = await until((s) => s.waiting && s.output === opening + answer,
        `the game did not answer ${JSON.stringify(typed)} as it should`);
      assert.equal(state.field, '');
      assert.ok(state.lines.includes(`? ${typed}`), `not shown as typed: ${JSON.stringify(state.lines)}`);
      await browser.x.type('42');
      await browser.x.key('Return');
      await until((s) => s.waiting && s.output === opening + answer + won, 'the round was not won');
      await browser.x.type('n');
      await browser.x.key('Return');
      state = await until((s) => s.ended, 'the game did not end');
      assert.deepEqual([state.output, state.status, state.errors], [opening + answer + won + end, 0, []]);
    });
  }

  it('takes a paste of several lines from the clipboard line by line', TEST, async () => {
    await open();
    await browser.x.paste('500\n42\nn\n');
    const state = await until((s) => s.ended, 'the pasted lines did not end the game');
    assert.deepEqual([state.output, state.status, state.errors], [opening + high + won + end, 0, []]);
    // Shown as the lines it handed over, after the prompt it was pasted at.
    assert.deepEqual(state.lines.slice(4, 7), ['? 500', '42', 'n']);
  });

  it('ends the input with Ctrl-D', TEST, async () => {
    await open();
    await browser.x.key('ctrl+d');
    const state = await until((s) => s.ended, 'Ctrl-D did not end the input');
    assert.deepEqual([state.output, state.status, state.errors], [opening + end, 0, []]);
  });
});
