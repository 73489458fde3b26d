'use strict';

// The page as a site: installable, playing offline after one visit,
// updating from one deploy to the next all at once, from any folder of a
// host. In Chromium with a profile on disk, as a player's browser has.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const { serve, launchPersistent, watch, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { typeSession } = require('./session.js');

const { texts: { opening, high, won, end } } = readDialogueTable();
const TEST = { timeout: 90000 };
const WORKER_TEMPLATE = path.join(__dirname, '..', 'service-worker.js');
const MAKE_WORKER = path.join(__dirname, '..', 'make_worker.cmake');

// A copy of the built page under root/folder, as a deploy puts it there.
function deploy(root, folder) {
  const target = path.join(root, folder);
  fs.rmSync(target, { recursive: true, force: true });
  fs.cpSync(PAGE, target, { recursive: true });
  return target;
}

// Changes the deployed page as a new release would, and writes its worker
// again the way the build does.
function release(target, mark) {
  const index = path.join(target, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
    .replace('<title>', `<meta name="release" content="${mark}">\n<title>`));
  const script = path.join(target, 'adivina.js');
  fs.appendFileSync(script, `\n// release ${mark}\n`);
  execFileSync('cmake', [`-DPAGE=${target}`, `-DTEMPLATE=${WORKER_TEMPLATE}`, '-P', MAKE_WORKER]);
}

// Which release a page shows and which its worker would serve it; both
// must agree.
function releaseShown(page) {
  return page.evaluate(async () => {
    const mark = document.querySelector('meta[name="release"]');
    const script = await (await fetch('adivina.js')).text();
    const found = /\/\/ release (\w+)\n$/.exec(script);
    return [mark ? mark.content : 'first', found ? found[1] : 'first'];
  });
}

// Resolves once a worker controls the page, reloading once if needed (the
// first visit's page is claimed as the worker activates).
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

async function withSite(test) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-site-'));
  const server = await serve(root);
  const context = await launchPersistent();
  try {
    await test({ root, server, context });
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

async function newPage(context, url) {
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  const watched = watch(page, new URL(url).origin);
  await page.goto(url);
  return { page, ...watched };
}

describe('the page as a site', () => {
  it('is installable, and plays offline after one visit, from a folder of its host', TEST,
    () => withSite(async ({ root, server, context }) => {
      deploy(root, 'juegos/adivina');
      const url = `${server.origin}/juegos/adivina/`;
      const { page, foreign, errors } = await newPage(context, url);
      await controlled(page);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { url: manifest, errors: manifestErrors } = await cdp.send('Page.getAppManifest');
      assert.equal(manifest, `${url}manifest.webmanifest`);
      assert.deepEqual(manifestErrors, []);

      await context.setOffline(true);
      await page.reload();
      await typeSession(page, '500\n42\nn\n');
      assert.equal(await page.evaluate(() => window.adivina.output), opening + high + won + end);
      assert.deepEqual(foreign, []);
      assert.deepEqual(errors, []);
    }));

  it('moves from one release to the next all at once, with the page open', TEST,
    () => withSite(async ({ root, server, context }) => {
      const target = deploy(root, 'adivina');
      const url = `${server.origin}/adivina/`;
      const first = await newPage(context, url);
      await controlled(first.page);
      assert.deepEqual(await releaseShown(first.page), ['first', 'first']);

      // Half a deploy: the new worker is there, but not yet the new
      // script it lists. Its install must fail, and the page stay whole.
      const script = fs.readFileSync(path.join(target, 'adivina.js'));
      release(target, 'second');
      fs.writeFileSync(path.join(target, 'adivina.js'), script);
      await first.page.reload();
      await first.page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
      });
      await first.page.waitForFunction(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration.installing === null;
      }, null, { polling: 200 });
      assert.equal(await first.page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration.waiting;
      }), null, 'a worker with a mismatched file was installed');
      assert.deepEqual(await releaseShown(first.page), ['first', 'first']);

      // The whole deploy: it installs and waits while the page is open,
      // which goes on with the first release.
      release(deploy(root, 'adivina'), 'second');
      await first.page.reload();
      await first.page.waitForFunction(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
        return registration.waiting !== null;
      }, null, { polling: 500 });
      assert.deepEqual(await releaseShown(first.page), ['first', 'first']);
      await typeSession(first.page, '42\nn\n');
      assert.equal(await first.page.evaluate(() => window.adivina.output), opening + won + end);
      await first.page.close();

      // Once no page has the first release open, the next visit has the
      // second, whole, and only its cache is left.
      const second = await newPage(context, url);
      await second.page.waitForFunction(async () => {
        const names = await caches.keys();
        return names.length === 1 && document.querySelector('meta[name="release"]');
      }, null, { polling: 200 }).catch(async () => {
        await second.page.reload();
      });
      await second.page.waitForFunction(() => document.querySelector('meta[name="release"]'));
      assert.deepEqual(await releaseShown(second.page), ['second', 'second']);
      await typeSession(second.page, '42\nn\n');
      assert.equal(await second.page.evaluate(() => window.adivina.output), opening + won + end);
      assert.equal((await second.page.evaluate(() => caches.keys())).length, 1);
      assert.deepEqual(second.errors, []);
    }));
});
