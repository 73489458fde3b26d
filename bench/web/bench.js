'use strict';

// Measures the game's page against the floor page (the same console with
// no game) in headless Chromium, side by side in one run: the time from
// navigation to the first prompt on screen, and the time from a paste of
// 10,000 guesses to the last hint on screen, beside the size of the game's
// module and of each page's first load, gzip-compressed (as a host that
// compresses sends it) and as it is (as one that does not); then each
// page's peak memory, in a browser of its own. Medians of several runs,
// alternating pages: 21 loads for the first prompt, whose goal is a frame
// and whose spread on a load is of the same order. Then Lighthouse's default mobile audit of the page,
// served with gzip as a real host serves it.
//
// Usage: node bench/web/bench.js [--loads N] [--runs N] [--compare FOLDER]
// (after cmake --workflow --preset web). --loads is the number of loads of
// each page for the first prompt, --runs that of pastes and of memory
// readings. --compare measures the first prompt of another build of the
// page too, such as an earlier release's.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const { serve, launch, openPage, chromiumPath, CHROMIUM_ARGS, BUILD } = require('../../web/tests/browser.js');
const { readDialogueTable } = require('../../web/tests/dialogue_table.js');

const GUESSES = 10000;
const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const LOADS = Number(option('--loads') || 21);
const RUNS = Number(option('--runs') || 9);
// One display frame at 60 Hz: a first prompt later than the floor page's
// by less than this shows on the same frame or the next.
const FRAME_MS = 1000 / 60;
const COMPARE = option('--compare');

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
  // The game answers each 1 with the low hint (every first secret is
  // above 1); the floor page echoes the line.
  const perLine = folder === 'page' ? readDialogueTable().texts.low.length : '1\n'.length;
  await page.evaluate(({ count, perLine }) => {
    const a = window.adivina;
    const expected = a.output.length + count * perLine;
    const transfer = new DataTransfer();
    transfer.setData('text/plain', '1\n'.repeat(count));
    const start = performance.now();
    document.getElementById('line').dispatchEvent(new ClipboardEvent('paste',
      { clipboardData: transfer, bubbles: true, cancelable: true }));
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

// Sizes of the files of a build folder, raw and gzip-compressed (each on
// its own, as a host sends them), by name.
function sizes(folder) {
  const result = {};
  for (const name of fs.readdirSync(folder).sort()) {
    const body = fs.readFileSync(path.join(folder, name));
    result[name] = { bytes: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length };
  }
  return result;
}

// A page's peak memory: the largest peak resident size of the browser's
// renderer processes (Linux's VmHWM) once the page has taken a paste of
// 10,000 guesses, in a fresh browser so that no other page's process
// counts. In KiB.
async function peakMemory(origin, folder) {
  const browser = await launch();
  try {
    const { page } = await openPage(browser, origin);
    await page.goto(`${origin}/${folder}/`);
    await page.waitForFunction(() => window.adivina && window.adivina.waiting, null, { timeout: 20000 });
    await page.evaluate((count) => {
      const transfer = new DataTransfer();
      transfer.setData('text/plain', '1\n'.repeat(count));
      document.getElementById('line').dispatchEvent(new ClipboardEvent('paste',
        { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, GUESSES);
    // Both pages write three lines before the first prompt, then a line
    // for each guess.
    await page.waitForFunction((count) => window.adivina.waiting &&
      window.adivina.output.split('\n').length > count + 3, GUESSES, { timeout: 60000 });
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    let peak = 0;
    for (const { type, id } of processInfo) {
      if (type === 'renderer') {
        const status = fs.readFileSync(`/proc/${id}/status`, 'utf8');
        peak = Math.max(peak, Number(/^VmHWM:\s*(\d+)/m.exec(status)[1]));
      }
    }
    return peak;
  } finally {
    await browser.close();
  }
}

// Lighthouse's default run (a phone on a slow network, simulated) in
// Debian's Chromium; resolves to the four category scores, out of 100.
async function audit(url) {
  const { default: lighthouse } = await import('lighthouse');
  const { launch: launchChrome } = await import('chrome-launcher');
  const chrome = await launchChrome({
    chromePath: chromiumPath(),
    chromeFlags: ['--headless=new', ...CHROMIUM_ARGS],
  });
  try {
    const { lhr } = await lighthouse(url, { port: chrome.port, logLevel: 'error', output: 'json' });
    const scores = {};
    for (const [id, category] of Object.entries(lhr.categories)) {
      scores[id] = Math.round(category.score * 100);
    }
    const failing = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
        a.scoreDisplayMode !== 'notApplicable' && a.scoreDisplayMode !== 'manual')
      .map((a) => `${a.id} (${a.displayValue || a.score})`);
    return { scores, lcp: lhr.audits['largest-contentful-paint'].displayValue, failing };
  } finally {
    await chrome.kill();
  }
}

async function main() {
  const server = await serve(BUILD);
  const browser = await launch();
  const results = { page: [], floor: [], earlier: [] };  // the loads
  const pastes = { page: [], floor: [] };
  const memories = { page: [], floor: [] };
  const folders = ['page', 'floor'];
  let other = null;
  if (COMPARE) {
    // Served from a folder of its own, next to the build's pages.
    other = await serve(path.resolve(COMPARE));
  }
  try {
    await visit(browser, server.origin, 'floor', { paste: false });  // warms the browser up
    for (let i = 0; i < LOADS; i += 1) {
      for (const folder of folders) {
        results[folder].push(await visit(browser, server.origin, folder, { paste: false }));
      }
      if (other) {
        results.earlier.push(await visit(browser, other.origin, '.', { paste: false }));
      }
    }
    // The pastes after all the loads: a page that has taken 10,000 lines
    // takes a while to wind down, which would slow the next load.
    for (let i = 0; i < RUNS; i += 1) {
      for (const folder of ['page', 'floor']) {
        const { paste } = await visit(browser, server.origin, folder, { paste: true });
        pastes[folder].push(paste);
      }
    }
    for (let i = 0; i < RUNS; i += 1) {
      for (const folder of folders) {
        memories[folder].push(await peakMemory(server.origin, folder));
      }
    }
  } finally {
    await browser.close();
    await server.close();
    if (other) {
      await other.close();
    }
  }

  // Beside the timings: the module, and what each page's first visit
  // fetched (the icon the browser may fetch later is counted too).
  const page = sizes(path.join(BUILD, 'page'));
  const floor = sizes(path.join(BUILD, 'floor'));
  const firstLoad = (folder, files) => {
    const fetched = new Set(results[folder][0].fetched.map((p) => (p.endsWith('/') ? 'index.html' : path.basename(p))));
    return Object.entries(files).filter(([name]) => fetched.has(name) || name === 'icon.svg')
      .reduce((sum, [, size]) => ({ bytes: sum.bytes + size.bytes, gzip: sum.gzip + size.gzip }),
        { bytes: 0, gzip: 0 });
  };
  const load = { page: firstLoad('page', page), floor: firstLoad('floor', floor) };
  // Named by its hash: adivina-HASH.wasm.
  const module = page[Object.keys(page).find((name) => name.endsWith('.wasm'))];
  const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
  const row = (label, folder, cells) => {
    return `${label.padEnd(26)} ${median(results[folder].map((x) => x.firstPrompt)).toFixed(1).padStart(10)} ` +
      `${median(pastes[folder]).toFixed(1).padStart(10)} ` +
      `${median(memories[folder]).toLocaleString('en').padStart(10)} ${cells}`;
  };
  console.log(`${'page'.padEnd(26)} ${'first ? ms'.padStart(10)} ${'paste ms'.padStart(10)} ` +
    `${'peak KiB'.padStart(10)} ${'module bytes, gzip'.padStart(22)} ${'first load gzip'.padStart(18)} ` +
    `${'uncompressed'.padStart(14)}`);
  console.log(row('game (WebAssembly)', 'page',
    `${`${module.bytes.toLocaleString('en')}, ${kib(module.gzip)}`.padStart(22)} ${kib(load.page.gzip).padStart(18)} ` +
    `${kib(load.page.bytes).padStart(14)}`));
  console.log(row('floor (console, no game)', 'floor', `${'-'.padStart(22)} ${kib(load.floor.gzip).padStart(18)} ` +
    `${kib(load.floor.bytes).padStart(14)}`));
  const first = median(results.page.map((x) => x.firstPrompt));
  const firstFloor = median(results.floor.map((x) => x.firstPrompt));
  const paste = median(pastes.page);
  const pasteFloor = median(pastes.floor);
  const memory = median(memories.page);
  const memoryFloor = median(memories.floor);
  console.log(`${'ratio'.padEnd(26)} ${(first / firstFloor).toFixed(2).padStart(9)}x ` +
    `${(paste / pasteFloor).toFixed(2).padStart(9)}x ${(memory / memoryFloor).toFixed(2).padStart(9)}x`);
  console.log(`${'game - floor'.padEnd(26)} ${`${(first - firstFloor).toFixed(1)} ms`.padStart(10)}`);
  const firstEarlier = other ? median(results.earlier.map((x) => x.firstPrompt)) : null;
  if (other) {
    console.log(`${`earlier page (${path.basename(path.resolve(COMPARE))})`.padEnd(26)} ` +
      `${firstEarlier.toFixed(1).padStart(10)}`);
    console.log(`${'game / earlier page'.padEnd(26)} ${(first / firstEarlier).toFixed(2).padStart(9)}x`);
  }

  // Every file of the game's page, each gzip-compressed on its own.
  const fetched = new Set(results.page[0].fetched.map((p) => (p.endsWith('/') ? 'index.html' : path.basename(p))));
  const unfetched = Object.keys(page).filter((name) => !fetched.has(name) && name !== 'icon.svg');
  if (unfetched.length > 0) {
    console.log(`(not fetched on load: ${unfetched.join(', ')})`);
  }
  console.log(`\n${'file'.padEnd(29)} ${'bytes'.padStart(10)} ${'gzip'.padStart(10)}`);
  let total = 0;
  let totalBytes = 0;
  for (const [name, size] of Object.entries(page)) {
    total += size.gzip;
    totalBytes += size.bytes;
    console.log(`${name.padEnd(29)} ${size.bytes.toLocaleString('en').padStart(10)} ` +
      `${size.gzip.toLocaleString('en').padStart(10)}`);
  }
  console.log(`${'total'.padEnd(29)} ${totalBytes.toLocaleString('en').padStart(10)} ` +
    `${total.toLocaleString('en').padStart(10)} (${kib(totalBytes)}, gzip ${kib(total)})`);
  console.log(`${'first load'.padEnd(29)} ${load.page.bytes.toLocaleString('en').padStart(10)} ` +
    `${load.page.gzip.toLocaleString('en').padStart(10)} (${kib(load.page.bytes)} from a host that does not ` +
    `compress, ${kib(load.page.gzip)} from one that compresses with gzip)`);

  const gzipped = await serve(path.join(BUILD, 'page'), { gzip: true });
  let lighthouse;
  try {
    lighthouse = await audit(`${gzipped.origin}/`);
  } finally {
    await gzipped.close();
  }
  const { scores } = lighthouse;
  console.log(`\nLighthouse (mobile, served with gzip): performance ${scores.performance}, ` +
    `accessibility ${scores.accessibility}, best practices ${scores['best-practices']}, ` +
    `SEO ${scores.seo}; largest paint ${lighthouse.lcp}`);
  if (lighthouse.failing.length > 0) {
    console.log(`audits short of full marks: ${lighthouse.failing.join(', ')}`);
  }

  const goals = [
    [`first prompt within one frame (${FRAME_MS.toFixed(1)} ms) of the floor page's`, first <= firstFloor + FRAME_MS],
    ['10,000 pasted guesses within 0.5x the floor page', paste <= 0.5 * pasteFloor],
    ['module at most 45 KiB gzipped', module.gzip <= 45 * 1024],
    ['first load at most 62 KiB gzipped', load.page.gzip <= 62 * 1024],
    ['Lighthouse 100 in all four scores', Object.values(scores).every((score) => score === 100)],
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
