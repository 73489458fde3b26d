'use strict';

// The page as a site: installable, playing offline after one visit,
// updating from one deploy to the next all at once, from any folder of a
// host. In Chromium with a profile on disk, as a player's browser has.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');

const { serve, launchPersistent, watch } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { deploy, release, pageRelease } = require('./releases.js');
const { gameWaits, typeSession, screenLines } = require('./session.js');

const { texts: { opening, high, won, end } } = readDialogueTable();
const TEST = { timeout: 90000 };

// Which release a page shows and which its worker would serve it (its
// icon); both must agree.
function releaseShown(page) {
  return page.evaluate(async () => {
    const mark = document.querySelector('meta[name="release"]');
    const icon = await (await fetch('icon.svg')).text();
    const found = /<!-- release (\w+) -->\n$/.exec(icon);
    return [mark ? mark.content : 'first', found ? found[1] : 'first'];
  });
}

// Resolves once a worker controls the page (the first visit's page is
// claimed as the worker activates).
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

// Asks the page's registration to look for a new worker and resolves to
// how that worker's install ended: 'installed' (it waits) or 'redundant'
// (it failed). The page's own navigation may have started the install
// already, or even finished it; either way this waits for the outcome
// of the newest worker's install, from its state changes.
function installed(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const settled = (worker) => new Promise((resolve) => {
      const check = () => {
        if (worker.state !== 'installing') {
          resolve(worker.state);
        }
      };
      worker.addEventListener('statechange', check);
      check();
    });
    const found = new Promise((resolve) => {
      registration.addEventListener('updatefound', () => resolve(registration.installing),
        { once: true });
    });
    if (registration.installing) {
      return settled(registration.installing);
    }
    // A failed install leaves nothing behind, so the update's own install
    // is the one to wait for; a finished one has left a waiting worker.
    await registration.update().catch(() => {});
    if (registration.installing || !registration.waiting) {
      return settled(registration.installing || await found);
    }
    return registration.waiting.state;
  });
}

// Resolves once the worker waiting for url's folder is active, as seen
// from page (a page of the same host, outside that folder).
function activation(page, url) {
  return page.evaluate(async (scope) => {
    const registration = await navigator.serviceWorker.getRegistration(scope);
    const worker = registration.waiting || registration.installing || registration.active;
    await new Promise((resolve) => {
      const check = () => {
        if (worker.state === 'activated') {
          resolve();
        }
      };
      worker.addEventListener('statechange', check);
      check();
    });
  }, url);
}

async function withSite(test, options = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-site-'));
  const server = await serve(root, options);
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
  // What a player's first visit costs and what the host sees: every file
  // once from the page or its worker, the module, the largest, once in
  // all; and a second visit asks for nothing but the worker's own script,
  // which the browser checks for a new release.
  it('asks the host for each file once on a first visit, and for none on the next', TEST,
    () => withSite(async ({ root, server, context }) => {
      const target = deploy(root, 'adivina');
      const files = fs.readdirSync(target);
      const asked = [];
      context.on('request', (request) => asked.push({
        path: new URL(request.url()).pathname, by: request.serviceWorker() ? 'worker' : 'page',
      }));
      const url = `${server.origin}/adivina/`;
      const { page, foreign, errors } = await newPage(context, url);
      await controlled(page);
      await typeSession(page, '42\nn\n');
      const count = (list, path) => list.filter((r) => r.path === path).length;
      const module = files.find((name) => name.endsWith('.wasm'));
      assert.equal(count(server.requests, `/adivina/${module}`), 1,
        `the module was asked for ${count(server.requests, `/adivina/${module}`)} times`);
      for (const { path: where } of server.requests) {
        const name = where.slice('/adivina/'.length);
        assert.ok(name === '' || files.includes(name), `asked for ${where}, which the page does not have`);
        // The icon and the manifest the browser fetches for itself, as
        // often as it likes (a tab's icon, installability).
        for (const by of /icon|manifest/.test(name) ? [] : ['page', 'worker']) {
          assert.ok(asked.filter((r) => r.path === where && r.by === by).length <= 1, `${where} asked for twice by the ${by}`);
        }
      }
      assert.ok(count(server.requests, '/adivina/') + count(server.requests, '/adivina/index.html') <= 2,
        'the page asked for more than once by its worker');

      const before = server.requests.length;
      await page.reload();
      await typeSession(page, '42\nn\n');
      assert.deepEqual(server.requests.slice(before).map((r) => r.path)
        .filter((where) => where !== '/adivina/service-worker.js'), []);
      assert.deepEqual(foreign, []);
      assert.deepEqual(errors, []);
    }));

  // After one visit, whatever address of the page a player opens: its
  // folder or its index.html, with a query string (a link from elsewhere
  // adds one), a fragment, or both.
  it('plays offline at every address of the page', TEST,
    () => withSite(async ({ root, server, context }) => {
      deploy(root, 'adivina');
      const url = `${server.origin}/adivina/`;
      const { page, errors } = await newPage(context, url);
      await controlled(page);
      await context.setOffline(true);
      for (const address of ['', 'index.html', '?utm_source=enlace', 'index.html?a=1&b=2', '#juego',
        '?a=1#juego', 'index.html#', './?']) {
        await page.goto(`${url}${address}`);
        await typeSession(page, '42\nn\n');
        assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end, `at ${address}`);
      }
      assert.deepEqual(errors, []);
    }));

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
      // icon it lists. Its install must fail, and the page stay whole.
      const icon = fs.readFileSync(path.join(target, 'icon.svg'));
      release(target, 'second');
      fs.writeFileSync(path.join(target, 'icon.svg'), icon);
      await first.page.reload();
      assert.equal(await installed(first.page), 'redundant',
        'a worker with a mismatched file was installed');
      assert.deepEqual(await releaseShown(first.page), ['first', 'first']);

      // The whole deploy: it installs and waits while the page is open,
      // which goes on with the first release.
      release(deploy(root, 'adivina'), 'second');
      await first.page.reload();
      assert.equal(await installed(first.page), 'installed');
      assert.deepEqual(await releaseShown(first.page), ['first', 'first']);
      await typeSession(first.page, '42\nn\n');
      assert.equal(await first.page.evaluate(() => window.adivina.output), opening + won + end);

      // Once no page has the first release open, the second takes over,
      // and only its cache is left. Watched from a page of the host that
      // is not the game's, so that no page of the game holds the first
      // release while it does.
      fs.writeFileSync(path.join(root, 'index.html'), '<!DOCTYPE html><title>El host</title>\n');
      const watcher = await newPage(context, `${server.origin}/`);
      const activated = activation(watcher.page, url);
      await first.page.close();
      await activated;
      const second = await newPage(context, url);
      assert.deepEqual(await releaseShown(second.page), ['second', 'second']);
      await typeSession(second.page, '42\nn\n');
      assert.equal(await second.page.evaluate(() => window.adivina.output), opening + won + end);
      assert.equal((await second.page.evaluate(() => caches.keys())).length, 1);
      assert.deepEqual(second.errors, []);
    }));

  // Two tabs on the page, and a redeploy: a reloaded tab still has the old
  // release (the new worker waits for both to close). Each is offered the
  // new one when its run ends, never in the middle of a round; taken in
  // one, it leaves the other's round alone.
  it('offers every open tab the new release when its run ends, never in the middle of a round', TEST,
    () => withSite(async ({ root, server, context }) => {
      const url = `${server.origin}/adivina/`;
      deploy(root, 'adivina');
      const first = await newPage(context, url);
      await controlled(first.page);
      const second = await newPage(context, url);
      await controlled(second.page);
      // The first tab is in the middle of a round when the host moves on.
      assert.ok(await gameWaits(first.page));
      await first.page.keyboard.type('500');
      await first.page.keyboard.press('Enter');
      assert.ok(await gameWaits(first.page));
      release(deploy(root, 'adivina'), 'second');
      await second.page.reload();
      assert.equal(await installed(second.page), 'installed');
      assert.equal(await pageRelease(second.page), 'first');

      await typeSession(second.page, '42\nn\n');
      assert.deepEqual((await screenLines(second.page)).slice(-2), [
        '[Fin de la partida: estado de salida 0.]',
        '[Hay una versión nueva del juego: pulsa Intro para cargarla.]',
      ]);
      assert.equal(await second.page.locator('#again').textContent(), 'Cargar la versión nueva');
      await Promise.all([second.page.waitForEvent('load'), second.page.keyboard.press('Enter')]);
      assert.equal(await pageRelease(second.page), 'second');
      await typeSession(second.page, '42\nn\n');
      assert.equal(await second.page.evaluate(() => window.adivina.output), opening + won + end);

      // The first tab's round went on as it was, and nothing was said in it.
      assert.equal((await screenLines(first.page)).at(-1), '? ');
      await typeSession(first.page, '42\nn\n');
      assert.equal(await first.page.evaluate(() => window.adivina.output), opening + high + won + end);
      await first.page.waitForFunction(() => document.getElementById('again').textContent === 'Cargar la versión nueva');
      await Promise.all([first.page.waitForEvent('load'), first.page.keyboard.press('Enter')]);
      assert.equal(await pageRelease(first.page), 'second');
      await typeSession(first.page, '42\nn\n');
      assert.equal(await first.page.evaluate(() => window.adivina.output), opening + won + end);
      assert.equal((await first.page.evaluate(() => caches.keys())).length, 1);
      assert.deepEqual([...first.errors, ...second.errors], []);
    }));

  // A page left open, never reloaded, learns of the new release when a run
  // ends, after the end's note has said what Enter does: what it then says
  // of the release agrees with that note, and Enter (or the button) loads
  // the release and plays.
  it('offers a page left open the new release when its run ends, in words that agree with the end\'s', TEST,
    () => withSite(async ({ root, server, context }) => {
      const url = `${server.origin}/adivina/`;
      deploy(root, 'adivina');
      const { page, errors } = await newPage(context, url);
      await controlled(page);
      release(deploy(root, 'adivina'), 'second');
      await typeSession(page, '42\nn\n');
      try {
        await page.waitForFunction(() => /versión nueva/.test(document.getElementById('transcript').textContent));
      } catch (error) {
        assert.fail(`the page was not offered the new release: ${JSON.stringify((await screenLines(page)).slice(-2))}`);
      }
      assert.deepEqual((await screenLines(page)).slice(-3), [
        '[Fin de la partida: estado de salida 0.]',
        '[Pulsa Intro para jugar otra vez.]',
        '[Hay una versión nueva del juego: se cargará al jugar otra vez.]',
      ]);
      assert.equal(await page.locator('#again').textContent(), 'Jugar otra vez');
      await Promise.all([page.waitForEvent('load'), page.keyboard.press('Enter')]);
      assert.equal(await pageRelease(page), 'second');
      assert.deepEqual(errors, []);
    }));

  it('keeps two copies on one host apart, each playing offline', TEST,
    () => withSite(async ({ root, server, context }) => {
      // A release and a test copy of another release, in two folders.
      deploy(root, 'adivina');
      release(deploy(root, 'prueba'), 'test');
      const copies = [[`${server.origin}/adivina/`, 'first'], [`${server.origin}/prueba/`, 'test']];
      // Caches from before they were named by folder: one of an older
      // release in the first copy's folder, which goes, and one of a
      // folder this test does not touch, which stays.
      fs.writeFileSync(path.join(root, 'index.html'), '<!DOCTYPE html><title>El host</title>\n');
      const host = await newPage(context, `${server.origin}/`);
      await host.page.evaluate(async (origin) => {
        for (const [name, folder] of [['0123456789abcdef', 'adivina'], ['fedcba9876543210', 'otra']]) {
          const cache = await caches.open(`adivina-${name}`);
          await cache.put(`${origin}/${folder}/`, new Response('<!DOCTYPE html>'));
        }
      }, server.origin);

      const pages = [];
      for (const [url] of copies) {
        const { page, errors } = await newPage(context, url);
        await controlled(page);
        pages.push({ page, errors });
      }
      const names = await host.page.evaluate(() => caches.keys());
      assert.equal(names.length, 3, names.join(', '));
      assert.ok(names.includes('adivina-fedcba9876543210'), names.join(', '));

      await context.setOffline(true);
      for (const [i, [, mark]] of copies.entries()) {
        const { page, errors } = pages[i];
        await page.reload();
        assert.deepEqual(await releaseShown(page), [mark, mark]);
        await typeSession(page, '42\nn\n');
        assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end);
        assert.deepEqual(errors, []);
      }
    }));

  // A host may redirect either address of the page to the other.
  const redirects = [
    ['index.html to its folder', (pathname) => pathname.endsWith('/index.html') &&
      pathname.slice(0, -'index.html'.length)],
    ['its folder to index.html', (pathname) => pathname.endsWith('/') && `${pathname}index.html`],
  ];
  for (const [label, target] of redirects) {
    it(`plays at both addresses, online and offline, on a host that redirects ${label}`, TEST, async () => {
      const redirecting = (pathname, request, response) => {
        const location = target(pathname);
        if (!location) {
          return false;
        }
        response.writeHead(301, { Location: location }).end();
        return true;
      };
      await withSite(async ({ root, server, context }) => {
        deploy(root, 'adivina');
        const { page, errors } = await newPage(context, `${server.origin}/adivina/`);
        await controlled(page);
        for (const offline of [false, true]) {
          await context.setOffline(offline);
          for (const address of ['', 'index.html']) {
            await page.goto(`${server.origin}/adivina/${address}`);
            await typeSession(page, '42\nn\n');
            assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end,
              `at /adivina/${address}${offline ? ', offline' : ''}`);
          }
        }
        assert.deepEqual(errors, []);
      }, { answer: redirecting });
    });
  }

  // A deploy half done when a player first comes: the module not up yet.
  // The page and the worker's install both find it missing; once the host
  // has it, the player's try plays, and the page is kept for offline then.
  it('is kept for offline as soon as the host serves the whole release, after a first visit that missed a file', TEST,
    async () => {
      let missing = true;
      let workerAsked;
      const registering = new Promise((resolve) => { workerAsked = resolve; });
      const halfUploaded = (pathname, request, response) => {
        if (pathname.endsWith('/service-worker.js')) {
          workerAsked();
        }
        if (!missing || !pathname.endsWith('.wasm')) {
          return false;
        }
        response.writeHead(404).end();
        return true;
      };
      await withSite(async ({ root, server, context }) => {
        deploy(root, 'adivina');
        const { page, errors } = await newPage(context, `${server.origin}/adivina/`);
        await page.waitForFunction(() => window.adivina.ended);
        // The worker's install has failed: it leaves no worker behind.
        await registering;
        await page.waitForFunction(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return !registration || !(registration.installing || registration.waiting || registration.active);
        });
        missing = false;
        await page.keyboard.press('Enter');
        // Kept as soon as the try has the module: in the middle of the
        // round, not only once it ends.
        assert.ok(await gameWaits(page));
        try {
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        } catch (error) {
          assert.fail(`no worker keeps the page for offline in the round: ${JSON.stringify(await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            return registration ? ['registered', Boolean(registration.installing), Boolean(registration.waiting),
              Boolean(registration.active)] : 'not registered';
          }))}`);
        }
        await typeSession(page, '42\nn\n');
        assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end);
        await context.setOffline(true);
        await page.reload();
        await typeSession(page, '42\nn\n');
        assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end);
        assert.deepEqual(errors.filter((text) => !/^Failed to load resource/.test(text)), []);
      }, { answer: halfUploaded });
    });

  it('falls back to the network when the cache cannot be opened or read', TEST,
    () => withSite(async ({ root, server, context }) => {
      deploy(root, 'adivina');
      const { page, errors } = await newPage(context, `${server.origin}/adivina/`);
      await controlled(page);
      // Storage evicted or refused under the worker: every way it could
      // read the cache fails.
      const worker = context.serviceWorkers()[0] || await context.waitForEvent('serviceworker');
      await worker.evaluate(() => {
        self.refused = 0;
        const refuse = () => {
          self.refused += 1;
          return Promise.reject(new DOMException('refused', 'UnknownError'));
        };
        for (const method of ['open', 'match', 'has', 'keys']) {
          CacheStorage.prototype[method] = refuse;
        }
        Cache.prototype.match = refuse;
      });
      await page.reload();
      await typeSession(page, '42\nn\n');
      assert.equal(await page.evaluate(() => window.adivina.output), opening + won + end);
      assert.ok(await worker.evaluate(() => self.refused) > 0, 'the worker was not refused');
      assert.deepEqual(errors, []);
    }));
});
