'use strict';

// The page when it cannot load: a host that is missing a file, refuses it
// for a while or drops the connection, a browser without streaming
// compilation or without WebAssembly. The player is told in Spanish what
// happened and what to do, the run ends with status 127 (as a shell
// reports a program it could not start), and Enter or the button tries
// again from the network. In Chromium; every wait has a deadline.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');

const fs = require('node:fs');
const path = require('node:path');

const { serve, launch, openPage, PHONE, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const { typeSession, screenLines } = require('./session.js');

const { texts: { opening, won, end } } = readDialogueTable();
const TEST = { timeout: 90000 };
const AGAIN = '[Pulsa Intro para intentarlo otra vez.]';
// The page's module, whatever its name in this release.
const MODULE = /\/adivina[^/]*\.wasm$/;

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser.close();
});

// A host on which the module fails, as `how` says (a status, 'drop' for a
// connection cut before any answer, 'cut' for one cut halfway through
// the module), while `down` is true. `asked`
// counts the requests for it.
function failingHost(how) {
  const host = { down: true, asked: 0 };
  host.answer = (pathname, request, response) => {
    if (!MODULE.test(pathname)) {
      return false;
    }
    host.asked += 1;
    if (!host.down) {
      return false;
    }
    if (how === 'drop') {
      request.socket.destroy();
    } else if (how === 'cut') {
      const body = fs.readFileSync(path.join(PAGE, pathname));
      response.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Length': body.length });
      response.write(body.subarray(0, body.length >> 1), () => setTimeout(() => request.socket.destroy(), 100));
    } else {
      response.writeHead(how).end();
    }
    return true;
  };
  return host;
}

async function withHost(options, test) {
  const server = await serve(PAGE, options);
  const { page, foreign, errors } = await openPage(browser, server.origin);
  try {
    await test(page, server);
    assert.deepEqual(foreign, [], 'requests to other origins');
    // The browser reports each failed request; nothing else may go wrong.
    assert.deepEqual(errors.filter((text) => !/^Failed to load resource/.test(text)), []);
  } finally {
    await page.close();
    await server.close();
  }
}

const state = (page) => page.evaluate(() => ({
  output: window.adivina.output,
  ended: window.adivina.ended,
  status: window.adivina.status,
  runs: window.adivina.runs,
}));

// Waits for run `runs` to have ended as one that could not start, and
// checks what the player sees: what happened, what to do, the field
// still theirs, and the button to try again.
async function cannotStart(page, runs, message) {
  await page.waitForFunction((n) => window.adivina && window.adivina.runs === n &&
    window.adivina.ended, runs);
  assert.deepEqual(await state(page), { output: '', ended: true, status: 127, runs });
  const lines = await screenLines(page);
  assert.deepEqual(lines.slice(-2), [message, AGAIN]);
  assert.equal(lines.filter((line) => line === message).length, runs);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  assert.ok(await page.locator('#again').isVisible(), 'no button to try again');
  assert.equal(await page.locator('#again').textContent(), 'Intentarlo otra vez');
}

// Once a run that loaded after a failure has played through: what the
// player is offered is another game.
async function playedThrough(page) {
  assert.deepEqual((await screenLines(page)).slice(-2),
    ['[Fin de la partida: estado de salida 0.]', '[Pulsa Intro para jugar otra vez.]']);
  assert.equal(await page.locator('#again').textContent(), 'Jugar otra vez');
}

describe('a page that cannot load', () => {
  const failures = [
    ['the module is refused for a while', 503, 'el servidor respondió 503 al pedir el juego'],
    ['the connection drops on the module', 'drop', 'no hay conexión con el servidor'],
    ['the connection drops halfway through the module', 'cut', 'se cortó la conexión con el servidor'],
  ];
  for (const [label, how, reason] of failures) {
    it(`${label}: says so, ends with status 127, and Enter or the button asks the host again`,
      TEST, async () => {
        const host = failingHost(how);
        await withHost({ answer: host.answer }, async (page, server) => {
          await page.goto(`${server.origin}/`);
          const message = `[No se pudo cargar el juego: ${reason}.]`;
          await cannotStart(page, 1, message);

          // Still down: Enter asks again, and fails again the same way.
          const asked = host.asked;
          await page.keyboard.press('Enter');
          await cannotStart(page, 2, message);
          assert.ok(host.asked > asked, 'the module was not asked for again');

          // Back: the button starts a game that plays, and at its end the
          // page offers another game, no longer a try.
          host.down = false;
          await page.locator('#again').click();
          await typeSession(page, '42\nn\n');
          assert.deepEqual(await state(page),
            { output: opening + won + end, ended: true, status: 0, runs: 3 });
          await playedThrough(page);
        });
      });
  }

  // A wrong upload, or a host's error page sent as if it were the file:
  // whatever fails from the fetch to the game's first instruction.
  const wasm = (...bytes) => Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, ...bytes]);
  const voidType = [0x01, 0x04, 0x01, 0x60, 0x00, 0x00];
  const notTheGame = 'lo que envió el servidor no es el juego de esta página';
  const wrongModules = [
    ['an empty module', wasm(), notTheGame],
    ['a module that needs what the page does not give',
      wasm(...voidType, 0x02, 0x07, 0x01, 0x01, 0x78, 0x01, 0x79, 0x00, 0x00), notTheGame],
    ['a module that traps as it starts',
      wasm(...voidType, 0x03, 0x02, 0x01, 0x00, 0x08, 0x01, 0x00, 0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b),
      notTheGame],
    ['a web page in its place', Buffer.from('<!DOCTYPE html><title>404</title>'), 'el juego llegó dañado'],
  ];
  for (const [label, body, reason] of wrongModules) {
    it(`${label}: says so, ends with status 127, and Enter tries again`, TEST,
      () => withHost({}, async (page, server) => {
        let wrong = true;
        await page.route(MODULE, (route) => (wrong
          ? route.fulfill({ contentType: 'application/wasm', body })
          : route.continue()));
        await page.goto(`${server.origin}/`);
        await cannotStart(page, 1, `[No se pudo cargar el juego: ${reason}.]`);
        wrong = false;
        await page.keyboard.press('Enter');
        await typeSession(page, '42\nn\n');
        assert.deepEqual(await state(page),
          { output: opening + won + end, ended: true, status: 0, runs: 2 });
        await playedThrough(page);
      }));
  }

  it('plays in a browser without streaming compilation', TEST,
    () => withHost({}, async (page, server) => {
      await page.addInitScript(() => {
        delete WebAssembly.compileStreaming;
        delete WebAssembly.instantiateStreaming;
      });
      await page.goto(`${server.origin}/`);
      await typeSession(page, '42\nn\n');
      assert.deepEqual(await state(page),
        { output: opening + won + end, ended: true, status: 0, runs: 1 });
    }));

  it('says so in a browser with WebAssembly turned off', TEST,
    () => withHost({}, async (page, server) => {
      await page.addInitScript(() => {
        delete window.WebAssembly;
      });
      await page.goto(`${server.origin}/`);
      await cannotStart(page, 1, '[No se pudo cargar el juego: este navegador no ejecuta ' +
        'WebAssembly, que el juego necesita (puede que esté desactivado en sus ajustes).]');
    }));
});

// Runs in the page from its first moment: at every animation frame (the
// browser draws one after each, and none before it can draw the page),
// what the player would see and hear of the loading: when, whether the page's
// header is there yet, the loading bar and its position (-1 while it
// cannot tell), the log's text, which a screen reader speaks, whether the
// game's module has arrived, and whether the game asks for a guess.
function recordFrames() {
  window.loadingFrames = [];
  const record = () => {
    const bar = document.getElementById('loading');
    const log = document.querySelector('[role="log"]');
    window.loadingFrames.push({
      at: Math.round(performance.now()),
      header: document.querySelector('header h1') !== null,
      bar: bar !== null && bar.getBoundingClientRect().height > 0 ? bar.position : null,
      log: log ? log.textContent : '',
      module: performance.getEntriesByType('resource').some((entry) => /\.wasm$/.test(entry.name)),
      asks: Boolean(window.adivina && window.adivina.waiting),
    });
    if (!(window.adivina && window.adivina.waiting)) {
      requestAnimationFrame(record);
    }
  };
  requestAnimationFrame(record);
}

describe('a slow first load', () => {
  // A phone on a poor network: 2 s before each answer starts, then 50 KB/s,
  // from a host that compresses as real hosts do. Chromium's own throttling.
  it('shows and says at once that the game is coming, then its progress, then plays', TEST, async () => {
    const server = await serve(PAGE, { gzip: true });
    const { page, foreign, errors } = await openPage(browser, server.origin, PHONE);
    try {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 2000, downloadThroughput: 50 * 1024, uploadThroughput: 50 * 1024,
      });
      await page.addInitScript(recordFrames);
      await page.goto(`${server.origin}/`, { timeout: 60000 });
      await page.waitForFunction(() => window.adivina && window.adivina.waiting, null, { timeout: 60000 });
      const frames = (await page.evaluate(() => window.loadingFrames)).filter((frame) => frame.header);
      const asks = frames.findIndex((frame) => frame.asks);
      const loading = frames.slice(0, asks);
      assert.ok(loading.length > 0 && !loading[0].module, 'the page was not drawn before the game arrived');
      // Seen from the first frame: the bar, and soon the note in the log.
      loading.forEach((frame, i) => assert.notEqual(frame.bar, null,
        `frame ${i} of ${loading.length} before the first prompt shows no sign of loading: ${JSON.stringify(frame)}`));
      const heard = loading.findIndex((frame) => frame.log.includes('[Cargando el juego…]'));
      assert.ok(heard >= 0 && !loading[heard].module, 'the log did not say that the game is loading before it came');
      const moving = loading.filter((frame) => frame.bar > 0 && frame.bar < 1);
      assert.ok(moving.length > 0, `the bar never showed how far the loading was: ${
        JSON.stringify(loading.map((frame) => frame.bar))}`);
      assert.equal(frames[asks].bar, null, 'the loading bar stays once the game asks');
      await typeSession(page, '42\nn\n');
      assert.equal((await state(page)).output, opening + won + end);
      assert.deepEqual(foreign, []);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
      await server.close();
    }
  });
});

// How many rows of a screenshot (a PNG, one pixel a CSS pixel) a bar
// across the window fills: rows whose pixels, across nearly all the
// width, are not the page's background. Read back in a blank page
// of the browser, which decodes the picture.
async function barRows(context, png, background) {
  const blank = await context.newPage();
  try {
    return await blank.evaluate(async ({ data, rgb }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const drawing = canvas.getContext('2d');
      drawing.drawImage(image, 0, 0);
      const { data: pixels } = drawing.getImageData(0, 0, image.width, image.height);
      let rows = 0;
      for (let y = 0; y < image.height; y += 1) {
        let other = 0;
        for (let x = 0; x < image.width; x += 1) {
          const at = (y * image.width + x) * 4;
          if ([0, 1, 2].some((c) => Math.abs(pixels[at + c] - rgb[c]) > 24)) {
            other += 1;
          }
        }
        if (other >= image.width * 0.9) {
          rows += 1;
        }
      }
      return rows;
    }, { data: png.toString('base64'), rgb: background });
  } finally {
    await blank.close();
  }
}

describe('the loading bar', () => {
  // The only sign of loading on a slow network until the note comes, and
  // then its progress: as tall as the style sheet makes it (0.4rem, 6.4
  // px), both before the game's first byte and with part of it come.
  it('is drawn as tall as it is, before the game comes and as it comes', TEST, async () => {
    let sendHalf;
    let sendRest;
    const half = new Promise((resolve) => { sendHalf = resolve; });
    const rest = new Promise((resolve) => { sendRest = resolve; });
    const server = await serve(PAGE, {
      async answer(pathname, request, response) {
        if (!MODULE.test(pathname)) {
          return false;
        }
        const body = fs.readFileSync(path.join(PAGE, pathname));
        await half;
        response.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Length': body.length });
        response.write(body.subarray(0, body.length >> 1));
        await rest;
        response.end(body.subarray(body.length >> 1));
        return true;
      },
    });
    const { page, foreign, errors } = await openPage(browser, server.origin, PHONE);
    try {
      await page.goto(`${server.origin}/`);
      const background = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor
        .match(/\d+/g).map(Number));
      const drawn = async () => {
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const shot = await page.screenshot({ clip: { x: 0, y: 0, width: 360, height: 16 }, scale: 'css' });
        return barRows(page.context(), shot, background);
      };
      const height = await page.evaluate(() => document.getElementById('loading').getBoundingClientRect().height);
      const waiting = await drawn();
      sendHalf();
      await page.waitForFunction(() => document.getElementById('loading').position > 0.3);
      const coming = await drawn();
      assert.ok(waiting >= Math.floor(height) && coming >= Math.floor(height),
        `the bar, ${height} px tall, is drawn ${waiting} px tall before the game comes and ${coming} px as it comes`);
      sendRest();
      await typeSession(page, '42\nn\n');
      assert.equal((await state(page)).output, opening + won + end);
      assert.deepEqual(foreign, []);
      assert.deepEqual(errors, []);
    } finally {
      sendHalf();
      sendRest();
      await page.close();
      await server.close();
    }
  });
});
