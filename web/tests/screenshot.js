'use strict';

// Makes the README's picture of a session on the page, played at the
// keyboard in headless Chromium: node web/tests/screenshot.js [FILE]
// (default doc/web-session.png), after cmake --workflow --preset web.
//
// Inside the picture it keeps a record of what the page showed: the
// viewport, then the page's visible text in order, then the look of each
// element that shows text (colours and font as the style sheet gives
// them). No pixel, size or position, which the machine's fonts decide,
// goes into it, so screenshot.test.js can play the session again on any
// machine and tell whether the picture still shows the page as it is.
const fs = require('node:fs');
const path = require('node:path');

const { serve, launch, openPage, PAGE } = require('./browser.js');
const { typeSession } = require('./session.js');
const { withText } = require('./png_text.js');

const PICTURE = path.join(__dirname, '..', '..', 'doc', 'web-session.png');
// Two guesses too high and one too low, then the end of input, as
// README's session: the picture shows both hints and keeps the secret
// for the player to find.
const SESSION = '500\n100\n20\n';
// Dark, as the picture has always been; the page follows the system's
// scheme, and Playwright's is light.
const VIEW = { viewport: { width: 760, height: 470 }, colorScheme: 'dark' };
const RECORD_KEYWORD = 'adivina-page';

// Runs in the page: what it shows, as lines of text.
function describeShown(view) {
  const shown = (element) => element.getClientRects().length > 0 &&
    getComputedStyle(element).visibility === 'visible';
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const colour = getComputedStyle(e).backgroundColor;
      if (colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent') {
        return colour;
      }
    }
    return 'the browser\'s canvas';
  };
  const lines = [`viewport ${view.viewport.width}x${view.viewport.height}, ${view.colorScheme} scheme`, 'text:'];
  for (const line of document.body.innerText.split('\n')) {
    lines.push(`  ${JSON.stringify(line)}`);
  }
  // Each kind of element that shows text once, in the order they come.
  lines.push('look:');
  const looks = new Set();
  for (const element of document.body.querySelectorAll('*')) {
    const field = element instanceof HTMLInputElement;
    const hasText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== '');
    if (!shown(element) || !(hasText || field)) {
      continue;
    }
    const style = getComputedStyle(element);
    const name = element.localName + (element.id ? `#${element.id}` : '') +
      [...element.classList].map((c) => `.${c}`).join('') +
      (field ? ` holding ${JSON.stringify(element.value)}` : '');
    looks.add(`  ${name}: ${style.color} on ${background(element)}, ` +
      `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`);
  }
  lines.push(...looks);
  return lines.join('\n');
}

// Plays the picture's session in a fresh page of browser; resolves to the
// page, drawn, and the record of what it shows.
async function playSession(browser, origin) {
  const { page, foreign, errors } = await openPage(browser, origin, VIEW);
  await page.goto(`${origin}/`);
  await typeSession(page, SESSION);
  // Drawn at the next frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  if (foreign.length > 0 || errors.length > 0) {
    throw new Error(`requests elsewhere ${foreign}, errors ${errors}`);
  }
  return { page, record: await page.evaluate(describeShown, VIEW) };
}

async function main() {
  const file = process.argv[2] || PICTURE;
  const server = await serve(PAGE);
  const browser = await launch();
  try {
    const { page, record } = await playSession(browser, server.origin);
    fs.writeFileSync(file, withText(await page.screenshot(), RECORD_KEYWORD, record));
    console.log(`wrote ${file}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { playSession, PICTURE, VIEW, RECORD_KEYWORD };
