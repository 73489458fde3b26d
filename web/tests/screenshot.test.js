'use strict';

// The README's picture, doc/web-session.png, shows the page as it is now:
// the record that screenshot.js keeps in it (the viewport, the visible
// text in order, the colours and fonts of what shows text) must be what
// the same session shows on the page as built. No pixel is compared, so
// the machine's fonts do not matter. In Chromium, with a deadline.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { it } = require('node:test');

const { serve, launch, PAGE } = require('./browser.js');
const { readText, imageSize } = require('./png_text.js');
const { playSession, PICTURE, VIEW, RECORD_KEYWORD } = require('./screenshot.js');

const REMAKE = 'make it again with `node web/tests/screenshot.js` and commit it';

// The lines of one record that the other lacks, each side, in order.
function difference(recorded, now) {
  const missing = (lines, others) => {
    const left = [...others];
    return lines.filter((line) => {
      const at = left.indexOf(line);
      if (at < 0) {
        return true;
      }
      left.splice(at, 1);
      return false;
    });
  };
  const before = recorded.split('\n');
  const after = now.split('\n');
  const gone = missing(before, after).map((line) => `- ${line}`);
  const added = missing(after, before).map((line) => `+ ${line}`);
  return gone.length + added.length > 0 ? [...gone, ...added].join('\n') : '(the same lines, in another order)';
}

it('the README\'s picture shows the page as it is', { timeout: 90000 }, async () => {
  const picture = fs.readFileSync(PICTURE);
  const name = path.relative(process.cwd(), PICTURE);
  const recorded = readText(picture, RECORD_KEYWORD);
  assert.ok(recorded !== null, `${name} keeps no record of what it shows: ${REMAKE}`);
  assert.deepEqual(imageSize(picture), VIEW.viewport, `${name} is not the size of its viewport: ${REMAKE}`);

  const server = await serve(PAGE);
  const browser = await launch();
  try {
    const { record } = await playSession(browser, server.origin);
    if (record !== recorded) {
      assert.fail(`${name} is not what the page shows now (- in the picture, + on the page):\n` +
        `${difference(recorded, record)}\n${REMAKE}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});
