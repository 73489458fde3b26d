'use strict';

// Plays the game's page as a player does: each line is typed only once the
// game waits for it, with the prompt already on the page. Works with a
// Playwright page; the engines' tests have drivers of their own.
const assert = require('node:assert/strict');

// Resolves to true once the game waits for input, or to false once the
// run has ended.
async function gameWaits(page) {
  await page.waitForFunction(() => window.adivina &&
    (window.adivina.ended || (window.adivina.waiting && window.adivina.drawn)));
  return !(await page.evaluate(() => window.adivina.ended));
}

// Whether a session's input can be typed: printable characters, spaces
// and line ends (the end of input is Ctrl-D). A tab only as text input: a
// Tab key press in a text field moves the focus on, as it must for those
// who use the page with the keyboard alone.
function typeable(input, { tabs = false } = {}) {
  return (tabs ? /^[\t\n\x20-\x7e]*$/ : /^[\n\x20-\x7e]*$/).test(input);
}

// The lines of a session's input, each with its line end if it has one.
function inputLines(input) {
  return input.match(/[^\n]*\n|[^\n]+$/g) || [];
}

// Resolves as promise does, or fails, naming what it waited for, once the
// deadline has passed. For DevTools calls, which Playwright gives none:
// Chromium answers some (Input.insertText, Accessibility.getFullAXTree)
// only once its renderer has got to them.
function within(promise, what, deadline = 20000) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${deadline / 1000} s`)), deadline);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Ways of typing a line and of ending the input:
// keys: key presses, Enter, and Ctrl-D;
// text: text-input events as an on-screen keyboard sends them (CDP's
//   Input.insertText), the Enter key, and the page's end-of-input button
//   (a phone has no Ctrl key), confirmed where the page asks;
// composition: as a keyboard that composes words does, the line growing
//   a character at a time until it is committed (CDP's
//   Input.imeSetComposition), then a tap on the send button, and the
//   end-of-input button.
// Those two wait for the text to be in the field, in place of the field's
// selection of before, which is what the next key needs.
async function insertText(page, text, composing) {
  if (text === '') {
    return;
  }
  const typed = await page.evaluate((inserted) => {
    const { value, selectionStart, selectionEnd } = document.getElementById('line');
    return value.slice(0, selectionStart) + inserted + value.slice(selectionEnd);
  }, text);
  const cdp = await within(page.context().newCDPSession(page), 'a DevTools session');
  try {
    for (let i = 1; composing && i <= text.length; i += 1) {
      await within(cdp.send('Input.imeSetComposition', { text: text.slice(0, i), selectionStart: i, selectionEnd: i }),
        'Input.imeSetComposition');
    }
    await within(cdp.send('Input.insertText', { text }), 'Input.insertText');
  } finally {
    await within(cdp.detach(), 'closing a DevTools session').catch(() => {});
  }
  await page.waitForFunction((value) => document.getElementById('line').value === value, typed);
}

// The end-of-input button, pressed as press(locator) does; where ending
// the input would end the run, the page asks first, and the player says
// yes the same way.
async function pressEndInput(page, press) {
  await press(page.locator('#end-input'));
  const dialog = page.getByRole('dialog');
  if (await dialog.isVisible()) {
    await press(dialog.getByRole('button', { name: 'Terminar', exact: true }));
  }
}

const ways = {
  keys: {
    async type(page, text) {
      await page.keyboard.type(text);
    },
    async enter(page) {
      await page.keyboard.press('Enter');
    },
    async endInput(page) {
      await page.keyboard.press('Control+d');
    },
  },
  text: {
    type: (page, text) => insertText(page, text, false),
    async enter(page) {
      await page.keyboard.press('Enter');
    },
    endInput: (page) => pressEndInput(page, (button) => button.click()),
  },
  composition: {
    type: (page, text) => insertText(page, text, true),
    async enter(page) {
      await page.locator('#send').tap();
    },
    endInput: (page) => pressEndInput(page, (button) => button.tap()),
  },
};

// Types input line by line, each when the game asks for it. A last line
// without a line end is handed over with the end of input, as at a
// terminal, and the end of input on an empty line ends it if the game
// still waits.
async function typeSession(page, input, way = ways.keys) {
  for (const line of inputLines(input)) {
    if (!(await gameWaits(page))) {
      return;
    }
    const output = await page.evaluate(() => window.adivina.output);
    assert.ok(output.endsWith('? '), `the game waits with no prompt shown: ${JSON.stringify(output.slice(-60))}`);
    if (line.endsWith('\n')) {
      await way.type(page, line.slice(0, -1));
      await way.enter(page);
    } else {
      await way.type(page, line);
      await way.endInput(page);
    }
  }
  if (await gameWaits(page)) {
    await way.endInput(page);
  }
  await page.waitForFunction(() => window.adivina.ended);
}

// The console's lines as the player sees them: the transcript, its last
// line the prompt, then the field's text after it.
function screenLines(page) {
  return page.evaluate(() => {
    const text = document.getElementById('transcript').textContent +
      document.getElementById('line').value;
    const lines = text.split('\n');
    while (lines.length > 0 && lines[lines.length - 1] === '') {
      lines.pop();
    }
    return lines;
  });
}

// Pastes text into the field as the browser does for a paste from the
// clipboard.
function paste(page, text) {
  return page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', data);
    document.getElementById('line').dispatchEvent(new ClipboardEvent('paste',
      { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, text);
}

module.exports = {
  gameWaits, typeable, inputLines, typeSession, screenLines, paste, ways, within,
};
