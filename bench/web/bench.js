'use strict';

// Measures the game's page against the floor page (the same terminal with
// no game) in headless Chromium, side by side in one run: the time from
// navigation to the first prompt on screen, and the time from a paste of
// 10,000 guesses to the last hint on screen; and the bytes the page
// transfers, gzip-compressed. Medians of several runs, alternating pages.
//
// Usage: node bench/web/bench.js [--runs N]   (after cmake --workflow --preset web)
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const { serve, launch, openPage, BUILD } = require('../../web/tests/browser.js');

const GUESSES = 10000;
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Runs in the page: calls done(time) at the first animation frame at which
// the terminal has taken in output that satisfies ready(). The frame being
// drawn then shows it.
function watchFrames() {
  window.benchWatch = (ready, done) => {
    const check = () => {
      if (ready(window.adivina)) {
        done(performance.now());
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  };
  window.benchWatch((a) => a && a.output.endsWith('? ') && a.waiting && a.drawn,
    (time) => { window.firstPromptAt = time; });
}

// One visit in a fresh page: both timings, and what the page fetched.
async function visit(browser, origin, folder, { paste: measurePaste }) {
  const { page, foreign, errors } = await openPage(browser, origin);
  const fetched = new Set();
  page.on('request', (request) => fetched.add(new URL(request.url()).pathname));
  await page.addInitScript(watchFrames);
  // From the start of navigation (performance.now() counts from there).
  await page.goto(`${origin}/${folder}/`, { waitUntil: 'commit' });
  const firstPrompt = await (await page.waitForFunction(() => window.firstPromptAt,
    null, { timeout: 20000 })).jsonValue();
  if (!measurePaste) {
    await page.close();
    return { firstPrompt, fetched: [...fetched] };
  }
  const perLine = folder === 'page'
    ? 'El valor es demasiado bajo. Intenta de nuevo\n? '.length
    : '1\n'.length;
  await page.evaluate(({ count, perLine }) => {
    const a = window.adivina;
    const expected = a.output.length + count * perLine;
    const start = performance.now();
    a.terminal.paste('1\n'.repeat(count));
    window.benchWatch((b) => b.output.length === expected && b.waiting && b.drawn,
      (time) => { window.pasteTook = time - start; });
  }, { count: GUESSES, perLine });
  const paste = await (await page.waitForFunction(() => window.pasteTook,
    null, { timeout: 60000 })).jsonValue();
  await page.close();
  if (foreign.length > 0 || errors.length > 0) {
    throw new Error(`${folder}: requests elsewhere ${foreign}, errors ${errors}`);
  }
  return { firstPrompt, paste, fetched: [...fetched] };
}

async function main() {
  const server = await serve(BUILD);
  const browser = await launch();
  const results = { page: [], floor: [] };
  try {
    await visit(browser, server.origin, 'floor', { paste: false });  // warms the browser up
    for (let i = 0; i < RUNS; i += 1) {
      for (const folder of ['page', 'floor']) {
        results[folder].push(await visit(browser, server.origin, folder, { paste: false }));
      }
    }
    // The pastes after all the loads: a page that has taken 10,000 lines
    // takes a while to wind down, which would slow the next load.
    for (let i = 0; i < RUNS; i += 1) {
      for (const folder of ['page', 'floor']) {
        const { paste } = await visit(browser, server.origin, folder, { paste: true });
        results[folder][i].paste = paste;
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }

  const row = (label, folder) => {
    const r = results[folder];
    return `${label.padEnd(34)} ${median(r.map((x) => x.firstPrompt)).toFixed(1).padStart(10)} ` +
      `${median(r.map((x) => x.paste)).toFixed(1).padStart(12)}`;
  };
  console.log(`${'page'.padEnd(34)} ${'first ? ms'.padStart(10)} ${'paste ms'.padStart(12)}`);
  console.log(row('game (WebAssembly)', 'page'));
  console.log(row('floor (terminal, no game)', 'floor'));
  const first = median(results.page.map((x) => x.firstPrompt));
  const firstFloor = median(results.floor.map((x) => x.firstPrompt));
  const paste = median(results.page.map((x) => x.paste));
  const pasteFloor = median(results.floor.map((x) => x.paste));
  console.log(`${'ratio'.padEnd(34)} ${(first / firstFloor).toFixed(2).padStart(9)}x ` +
    `${(paste / pasteFloor).toFixed(2).padStart(11)}x`);

  // What the game's page transfers: every file of its folder (it fetched
  // these), each gzip-compressed on its own.
  const fetched = new Set(results.page[0].fetched.map((p) => (p.endsWith('/') ? 'index.html' : path.basename(p))));
  const files = fs.readdirSync(path.join(BUILD, 'page')).sort();
  const unfetched = files.filter((name) => !fetched.has(name) && name !== 'icon.svg');
  if (unfetched.length > 0) {
    console.log(`(not fetched on load: ${unfetched.join(', ')})`);
  }
  console.log(`\n${'file'.padEnd(16)} ${'bytes'.padStart(10)} ${'gzip'.padStart(10)}`);
  let total = 0;
  for (const name of files) {
    const body = fs.readFileSync(path.join(BUILD, 'page', name));
    const packed = zlib.gzipSync(body, { level: 9 }).length;
    total += packed;
    console.log(`${name.padEnd(16)} ${body.length.toLocaleString('en').padStart(10)} ` +
      `${packed.toLocaleString('en').padStart(10)}`);
  }
  console.log(`${'total'.padEnd(16)} ${''.padStart(10)} ${total.toLocaleString('en').padStart(10)}` +
    ` (${(total / 1024).toFixed(1)} KiB)`);

  const goals = [
    ['first prompt within 1.5x the floor page', first <= 1.5 * firstFloor],
    ['first prompt under 300 ms', first < 300],
    ['10,000 pasted guesses within 1.5x the floor page', paste <= 1.5 * pasteFloor],
    ['everything transferred under 250 KiB gzipped', total < 250 * 1024],
  ];
  console.log('');
  for (const [label, met] of goals) {
    console.log(`${met ? 'met   ' : 'MISSED'} ${label}`);
  }
  process.exitCode = goals.every(([, met]) => met) ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
