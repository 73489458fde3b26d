'use strict';

// Makes the README's picture of a session on the page, played at the
// keyboard in headless Chromium: node web/tests/screenshot.js [FILE]
// (default doc/web-session.png), after cmake --workflow --preset web.
const path = require('node:path');

const { serve, launch, openPage, PAGE } = require('./browser.js');
const { typeSession } = require('./session.js');

async function main() {
  const file = process.argv[2] || path.join(__dirname, '..', '..', 'doc', 'web-session.png');
  const server = await serve(PAGE);
  const browser = await launch();
  try {
    // Dark, as the picture has always been; the page follows the system's
    // scheme, and Playwright's is light.
    const { page, foreign, errors } = await openPage(browser, server.origin,
      { viewport: { width: 760, height: 440 }, colorScheme: 'dark' });
    await page.goto(`${server.origin}/`);
    await typeSession(page, '500\n250\n42\nn\n');
    // Drawn at the next frame.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.screenshot({ path: file });
    if (foreign.length > 0 || errors.length > 0) {
      throw new Error(`requests elsewhere ${foreign}, errors ${errors}`);
    }
    console.log(`wrote ${file}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
