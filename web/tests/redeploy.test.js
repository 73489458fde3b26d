'use strict';

// The page through a host's redeploys, where no service worker runs (plain
// http, a private window, a first visit): a browser keeps files for a
// while, as hosts allow, and a page left open outlives its release. A page
// must never play with another release's module. In Chromium; every wait
// has a deadline.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, DESKTOP } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { deploy, release, pageRelease } = require('./releases.js');
const { gameWaits, typeSession, screenLines } = require('./session.js');

const { texts: { opening, won, end } } = readDialogueTable();
const TEST = { timeout: 90000 };
const NO_WORKER = { ...DESKTOP, serviceWorkers: 'block' };

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser.close();
});

async function withHost(options, test) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-host-'));
  const server = await serve(root, options);
  const { page, foreign, errors } = await openPage(browser, server.origin, NO_WORKER);
  try {
    await test({ root, server, page });
    assert.deepEqual(foreign, [], 'requests to other origins');
    // The browser reports each failed request; nothing else may go wrong.
    assert.deepEqual(errors.filter((text) => !/^Failed to load resource/.test(text)), []);
  } finally {
    await page.close();
    await server.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const played = (page) => page.evaluate(() => window.adivina.output);

describe('a redeploy', () => {
  it('gives a reloaded page its own module, though the browser keeps the old one', TEST,
    () => withHost({ maxAge: 600 }, async ({ root, server, page }) => {
      const url = `${server.origin}/adivina/`;
      deploy(root, 'adivina');
      await page.goto(url);
      await typeSession(page, '42\nn\n');
      assert.equal(await played(page), opening + won + end);

      const name = release(deploy(root, 'adivina'), 'second');
      const before = server.requests.length;
      await page.reload();
      assert.ok(await gameWaits(page));
      assert.equal(await pageRelease(page), 'second');
      assert.deepEqual(server.requests.slice(before).filter((r) => r.path.endsWith('.wasm'))
        .map((r) => r.path), [`/adivina/${name}`], 'the new page did not ask the host for its module');
      await typeSession(page, '42\nn\n');
      assert.equal(await played(page), opening + won + end);
    }));

  // On a host that lets browsers keep its files, as the first test's
  // does: the page asks the host, not the browser, whether it is the
  // host's release. The module is held back by the host itself (a
  // browser that intercepts requests keeps nothing in its cache).
  it('leaves a page of the release before saying so, and Enter loads the new one', TEST, async () => {
    let letThrough;
    let asked;
    const held = new Promise((resolve) => { letThrough = resolve; });
    const moduleAsked = new Promise((resolve) => { asked = resolve; });
    const slowModule = async (pathname) => {
      if (pathname.endsWith('.wasm')) {
        asked();
        await held;
      }
      return false;
    };
    await withHost({ maxAge: 600, answer: slowModule }, async ({ root, server, page }) => {
      const url = `${server.origin}/adivina/`;
      deploy(root, 'adivina');
      // The page is read, and its module not yet there, when the host
      // moves to the next release.
      await page.goto(url);
      await moduleAsked;
      release(deploy(root, 'adivina'), 'second');
      letThrough();
      await page.waitForFunction(() => window.adivina.ended);
      assert.equal(await played(page), '', 'the page of the first release played');
      assert.equal(await page.evaluate(() => window.adivina.status), 127);
      const lines = await screenLines(page);
      assert.deepEqual(lines.slice(-2), [
        '[No se pudo cargar el juego: esta página es de una versión anterior a la del servidor.]',
        '[Pulsa Intro para cargar la versión nueva.]',
      ]);
      assert.equal(await page.locator('#again').textContent(), 'Cargar la versión nueva');
      await Promise.all([page.waitForEvent('load'), page.keyboard.press('Enter')]);
      assert.equal(await pageRelease(page), 'second');
      await typeSession(page, '42\nn\n');
      assert.equal(await played(page), opening + won + end);
    });
  });
});
