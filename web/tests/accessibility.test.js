'use strict';

// The page as axe-core, the checker web developers use, sees it: no
// violation on a desktop or a phone, in the dark scheme and in the light
// one that a player's system may ask for, at the first prompt and once a
// run has ended; and what a screen reader is given to speak. Every wait
// has a deadline.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, PHONE, DESKTOP, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const {
  gameWaits, typeSession, ways, within,
} = require('./session.js');

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const TEST = { timeout: 60000 };
const LOADING = '[Cargando el juego…]\n';

let server;
let browser;

before(async () => {
  server = await serve(PAGE);
  browser = await launch();
});

after(async () => {
  await browser.close();
  await server.close();
});

async function withPage(test, device, colorScheme, prepare = null) {
  const { page, foreign, errors } = await openPage(browser, server.origin, { ...device, colorScheme });
  try {
    if (prepare) {
      await prepare(page);
    }
    await page.goto(`${server.origin}/`);
    await test(page);
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(errors, [], 'errors in the console');
  } finally {
    await page.close();
  }
}

// axe's violations on the page as it stands, one line each: the rule, what
// it says, and the elements it found.
async function violations(page) {
  // Evaluated by the test's driver, which the page's own policy on
  // scripts does not bind.
  await page.evaluate(AXE);
  const found = await page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  return found;
}

const devices = [['on a desktop', DESKTOP, ways.keys], ['on a phone', PHONE, ways.text]];
const schemes = ['dark', 'light'];
const moments = [
  // With a guess in the field, so that its text is checked too.
  ['at the first prompt', async (page, way) => {
    assert.ok(await gameWaits(page));
    await way.type(page, '500');
  }],
  ['once a run has ended', async (page, way) => {
    await typeSession(page, '500\n42\nn\n', way);
  }],
];

describe('axe finds no violation', () => {
  for (const [where, device, way] of devices) {
    for (const scheme of schemes) {
      for (const [when, reach] of moments) {
        it(`${where}, in the ${scheme} scheme, ${when}`, TEST, () => withPage(async (page) => {
          await reach(page, way);
          assert.deepEqual(await violations(page), []);
        }, device, scheme));
      }
    }
  }
});

describe('the colour scheme', () => {
  // Relative luminance of a computed rgb() colour, 0 (black) to 1.
  const luminance = (rgb) => {
    const [r, g, b] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };

  for (const scheme of schemes) {
    it(`follows the player's ${scheme} preference, the browser's own parts too`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        const seen = await page.evaluate(() => {
          const style = (selector) => getComputedStyle(document.querySelector(selector));
          return {
            background: style('html').backgroundColor,
            text: style('html').color,
            field: style('#line').color,
            button: style('#end-input').backgroundColor,
            controls: style('html').colorScheme,
            bar: [...document.querySelectorAll('meta[name="theme-color"]')]
              .find((meta) => matchMedia(meta.media || 'all').matches).content,
          };
        });
        const light = scheme === 'light';
        assert.equal(luminance(seen.background) > 0.5, light, `background ${seen.background}`);
        assert.equal(luminance(seen.text) > 0.5, !light, `text ${seen.text}`);
        assert.equal(seen.field, seen.text);
        assert.equal(luminance(seen.button) > 0.5, light, `button ${seen.button}`);
        assert.equal(seen.controls, scheme);
        assert.equal(luminance(`rgb(${seen.bar.match(/[0-9a-f]{2}/gi).map((h) => parseInt(h, 16))})`) > 0.5,
          light, `the browser's bar ${seen.bar}`);
      }, PHONE, scheme));
  }
});

// What a screen reader is told from the live log, as Chromium and Firefox
// tell Orca (screen_reader.test.js hears it): a part of the log when it is
// shown to assistive technology, whole (added where none hides it, or its
// aria-hidden taken off), and text added to a part already shown, which
// it would speak again. Recorded from the page's first moment, with the
// field's name as it first had the focus (its labels' text, as the
// browser joins them).
function listen() {
  window.told = [];
  document.addEventListener('focusin', (event) => {
    if (event.target.id === 'line' && window.firstName === undefined) {
      window.firstName = event.target.getAttribute('aria-labelledby').split(' ')
        .map((id) => (id === 'line' ? event.target.getAttribute('aria-label') : document.getElementById(id).textContent))
        .join(' ');
    }
  });
  new MutationObserver((records) => {
    // Whether an element hides what it holds, as the records go: each
    // record says what its element's aria-hidden was before it.
    const hides = new Map();
    for (const record of records) {
      if (record.type === 'attributes' && !hides.has(record.target)) {
        hides.set(record.target, record.oldValue === 'true');
      }
    }
    const hidden = (node) => {
      for (let element = node; element; element = element.parentElement) {
        if (hides.has(element) ? hides.get(element) : element.getAttribute('aria-hidden') === 'true') {
          return true;
        }
      }
      return false;
    };
    const later = (record) => records.slice(records.indexOf(record) + 1)
      .find((next) => next.type === 'attributes' && next.target === record.target);
    for (const record of records) {
      const node = record.target.nodeType === Node.TEXT_NODE ? record.target.parentElement : record.target;
      const inLog = node instanceof Element && node.closest('[aria-live], [role="log"]');
      if (record.type === 'attributes') {
        const was = hidden(node);
        const next = later(record);
        hides.set(node, next ? next.oldValue === 'true' : node.getAttribute('aria-hidden') === 'true');
        if (inLog && was && !hidden(node)) {
          window.told.push(node.textContent);
        }
      } else if (inLog && !hidden(node)) {
        if (record.type === 'characterData') {
          window.told.push(record.target.data);
        }
        for (const added of record.addedNodes) {
          if (!(added instanceof Element) || !hidden(added)) {
            window.told.push(added.textContent);
          }
        }
      }
    }
  }).observe(document, {
    subtree: true, childList: true, characterData: true, attributeFilter: ['aria-hidden'], attributeOldValue: true,
  });
}

describe('what a screen reader hears', () => {
  const { texts: { won } } = readDialogueTable();
  const question = won.slice(won.lastIndexOf('\n') + 1);
  const heard = (page) => page.evaluate(() => ({
    told: window.told.slice(),
    shown: document.getElementById('transcript').textContent,
    output: window.adivina.output,
    label: document.getElementById('line').getAttribute('aria-label'),
    note: [...document.querySelectorAll('#transcript .note')].map((note) => note.textContent).at(-1),
    firstName: window.firstName,
  }));
  // Chromium's accessibility tree: the log, its parts, the field.
  async function tree(page) {
    const cdp = await within(page.context().newCDPSession(page), 'a DevTools session');
    let nodes;
    try {
      ({ nodes } = await within(cdp.send('Accessibility.getFullAXTree'), 'Accessibility.getFullAXTree'));
    } finally {
      await within(cdp.detach(), 'closing a DevTools session').catch(() => {});
    }
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const log = nodes.find((node) => node.role && node.role.value === 'log');
    const property = (name) => log.properties.find((p) => p.name === name)?.value.value;
    return {
      name: log.name ? log.name.value : '',
      live: [property('live'), property('relevant')],
      parts: (log.childIds || []).map((id) => byId.get(id).role.value),
      field: nodes.find((node) => node.role && node.role.value === 'textbox').name.value,
    };
  }

  for (const [where, device, way] of devices) {
    it(`each step once, whole, as the game waits, and the question back at the field, ${where}`, TEST,
      () => withPage(async (page) => {
        // The opening, a hint, an empty line (which the game skips, and the
        // page says it still waits), the replay question, the end and the
        // page's note on it.
        let before = { told: [], shown: '', output: '' };
        let asked = '';
        for (const [line, ends] of [[null, '? '], ['500', '? '], ['', 'note'], ['42', question], ['n', 'note']]) {
          if (line !== null) {
            await way.type(page, line);
            await way.enter(page);
          }
          await gameWaits(page);
          // What a step shows (all but the loading note) is told as the
          // game waits; the first, where it waited before the browser
          // showed the page to assistive technology, a frame or two after
          // the load event: judged below once told, or by the deadline.
          if (line === null) {
            await page.waitForFunction((loading) => window.told.join('') ===
              document.getElementById('transcript').textContent.slice(loading.length), LOADING).catch(() => {});
          }
          const now = await heard(page);
          const told = now.told.slice(before.told.length);
          // The page's note that the game is loading is shown first, and
          // told as the field's first name, which a screen reader says as
          // it comes to the field, not through the log.
          if (line === null) {
            assert.ok(now.shown.startsWith(LOADING), `the loading note is not shown first: ${JSON.stringify(now.shown)}`);
            assert.equal(now.firstName.replace(/\s+/g, ' ').trim(), `${LOADING.trim()} ${now.label}`,
              'the field\'s first name is not the loading note');
            before.shown = LOADING;
          }
          const shown = now.shown.slice(before.shown.length);
          assert.equal(now.told.join(''), now.shown.slice(LOADING.length), 'told and shown differ');
          assert.equal(told.length, 1, `told in ${told.length} parts: ${JSON.stringify(told)}`);
          assert.ok(told[0].endsWith(ends === 'note' ? now.note : ends), `the last thing told was ${JSON.stringify(told[0])}`);
          assert.equal(told[0], shown, 'told is not what the step showed');
          if (now.output !== before.output) {
            asked = now.output.slice(before.output.length);
          }
          before = now;
          // Away from the field and back: its name begins with what the
          // game last asked, which the page does not change under the
          // focus (a screen reader would speak the change).
          if (line === '' || line === null) {
            await page.keyboard.press('Shift+Tab');
            await page.keyboard.press('Tab');
            await page.waitForFunction(() => document.activeElement === document.getElementById('line'));
            const { field } = await tree(page);
            const squash = (text) => text.replace(/\s+/g, ' ').trim();
            assert.equal(squash(field), squash(`${asked} ${now.label}`));
          }
        }
        // No name to say before each part, each part a paragraph of its
        // own (Chromium reads text merged into the log as the whole log
        // changed); polite, additions and text.
        const { name, live, parts } = await tree(page);
        assert.equal(name, '');
        assert.ok(parts.length > 4 && parts.every((role) => role === 'paragraph'), `the log's parts: ${parts}`);
        assert.deepEqual(live, ['polite', 'additions text']);
      }, device, 'dark', (page) => page.addInitScript(listen)));
  }
});
