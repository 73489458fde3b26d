'use strict';

// Plays the game's page as a player at the keyboard: each line is typed
// only once the game waits for it, with the prompt already on the page.
const assert = require('node:assert/strict');

// Resolves to true once the game waits for input with everything it wrote
// taken in by the terminal, or to false once the run has ended.
async function gameWaits(page) {
  await page.waitForFunction(() => window.adivina &&
    (window.adivina.ended || (window.adivina.waiting && window.adivina.drawn)));
  return !(await page.evaluate(() => window.adivina.ended));
}

// Whether a session's input can be typed: printable characters, spaces,
// tabs and line ends (the end of input is Ctrl-D).
function typeable(input) {
  return /^[\t\n\x20-\x7e]*$/.test(input);
}

// Types input line by line, each when the game asks for it. A last line
// without a line end is handed over with Ctrl-D, as at a terminal, and
// Ctrl-D on an empty line ends the input if the game still waits.
async function typeSession(page, input) {
  const lines = input.match(/[^\n]*\n|[^\n]+$/g) || [];
  for (const line of lines) {
    if (!(await gameWaits(page))) {
      return;
    }
    const output = await page.evaluate(() => window.adivina.output);
    assert.ok(output.endsWith('? '), `the game waits with no prompt shown: ${JSON.stringify(output.slice(-60))}`);
    if (line.endsWith('\n')) {
      await page.keyboard.type(line.slice(0, -1));
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.type(line);
      await page.keyboard.press('Control+d');
    }
  }
  if (await gameWaits(page)) {
    await page.keyboard.press('Control+d');
  }
  await page.waitForFunction(() => window.adivina.ended);
}

// The terminal's lines, as the player sees them, without trailing blanks.
function screenLines(page) {
  return page.evaluate(() => {
    const buffer = window.adivina.terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i += 1) {
      lines.push(buffer.getLine(i).translateToString(true));
    }
    while (lines.length > 0 && lines[lines.length - 1] === '') {
      lines.pop();
    }
    return lines;
  });
}

module.exports = { gameWaits, typeable, typeSession, screenLines };
