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
const { gameWaits, typeSession, ways } = require('./session.js');

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const TEST = { timeout: 60000 };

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

// What a screen reader is given to speak from a live region (the
// transcript is a polite log, which speaks what is added to it): the text
// of every node added inside it and of every text changed there, in order,
// recorded from the page's first moment. A screen reader speaks each once
// it is idle; what it speaks is this text, so the test reads it here.
function listen() {
  window.spoken = [];
  new MutationObserver((records) => {
    for (const record of records) {
      const node = record.target.nodeType === Node.TEXT_NODE ? record.target.parentElement : record.target;
      if (node instanceof Element && node.closest('[aria-live], [role="log"]')) {
        if (record.type === 'characterData') {
          window.spoken.push(record.target.data);
        }
        for (const added of record.addedNodes) {
          window.spoken.push(added.textContent);
        }
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

describe('what a screen reader hears', () => {
  const { texts: { won } } = readDialogueTable();
  const question = won.slice(won.lastIndexOf('\n') + 1);
  const heard = (page) => page.evaluate(() => ({
    spoken: window.spoken.join(''),
    last: window.spoken.at(-1),
    shown: document.getElementById('transcript').textContent,
  }));
  const times = (text, part) => text.split(part).length - 1;

  for (const [where, device, way] of devices) {
    it(`each thing the game writes once, the question as it is asked, ${where}`, TEST,
      () => withPage(async (page) => {
        // The opening's prompt, a hint's, the replay question's.
        for (const [line, asked] of [[null, '? '], ['500', '? '], ['42', question]]) {
          if (line !== null) {
            await way.type(page, line);
            await way.enter(page);
          }
          assert.ok(await gameWaits(page));
          const { spoken, last, shown } = await heard(page);
          assert.ok(last.endsWith(asked), `the game waits, and the last thing spoken was ${JSON.stringify(last)}`);
          assert.equal(spoken, shown, 'spoken and shown differ');
        }
        const tree = await page.locator('#transcript').ariaSnapshot();
        assert.match(tree, /- log "Lo que escribe el juego":[^]*Quieres jugar de nuevo\?\(s o n\)\?/);
        await way.type(page, 'n');
        await way.enter(page);
        await page.waitForFunction(() => window.adivina.ended);
        const { spoken, shown } = await heard(page);
        assert.equal(spoken, shown);
        assert.equal(times(spoken, question), 1, 'the question was spoken more than once');
        // Polite, additions and text: Chromium's view of the log.
        const cdp = await page.context().newCDPSession(page);
        const { nodes } = await cdp.send('Accessibility.getFullAXTree');
        const log = nodes.find((node) => node.role && node.role.value === 'log');
        const property = (name) => log.properties.find((p) => p.name === name)?.value.value;
        assert.deepEqual([property('live'), property('relevant')], ['polite', 'additions text']);
      }, device, 'dark', (page) => page.addInitScript(listen)));
  }
});
