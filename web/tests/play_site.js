'use strict';

// Plays one round on a copy of the site, as a player who has unpacked the
// download onto a web host would: node web/tests/play_site.js FOLDER.
// Fails on a wrong byte, a console error or a request elsewhere.
const assert = require('node:assert/strict');
const path = require('node:path');

const { serve, launch, openPage } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { typeSession } = require('./session.js');

async function main() {
  const folder = path.resolve(process.argv[2]);
  const { texts: { opening, high, won, end } } = readDialogueTable();
  const server = await serve(folder);
  const browser = await launch();
  try {
    const { page, foreign, errors } = await openPage(browser, server.origin);
    await page.goto(`${server.origin}/`);
    await typeSession(page, '500\n42\nn\n');
    const { output, status } = await page.evaluate(() => window.adivina);
    assert.equal(output, opening + high + won + end);
    assert.equal(status, 0);
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(errors, [], 'errors in the console');
    console.log(`a round played on the site in ${folder}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
