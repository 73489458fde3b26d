'use strict';

// The game's page in real Chromium, on a desktop and on an emulated phone:
// the dialogue table typed with key presses and sent as text-input events,
// editing, paste, composition, the end of input, new runs, what a screen
// reader sees, and how the page loads. Every wait has a deadline.
const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const { serve, launch, openPage, PHONE, DESKTOP, PAGE } = require('./browser.js');
const { readDialogueTable } = require('./dialogue_table.js');
const {
  gameWaits, typeable, typeSession, screenLines, paste, ways,
} = require('./session.js');

const { texts, cases } = readDialogueTable();
const { opening, prompt, low, high, won, end } = texts;
const TEST = { timeout: 60000 };
// The page's notes: the loading one each run that loads the game begins
// with, and those at the end of a run, on each kind of device.
const LOADING = '[Cargando el juego…]\n';
const DESKTOP_END = '[Fin de la partida: estado de salida 0.]\n[Pulsa Intro para jugar otra vez.]\n';
const PHONE_END = '[Fin de la partida.]\n[Toca «Jugar otra vez».]\n';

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

// A fresh page on the game; the test gets it, and afterwards it is checked
// for requests to other origins and for errors in the console. prepare
// runs before the page is opened.
async function withPage(test, device = DESKTOP, origin = server.origin, prepare = null) {
  const { page, foreign, errors } = await openPage(browser, origin, device);
  try {
    if (prepare) {
      await prepare(page);
    }
    await page.goto(`${origin}/`);
    await test(page);
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(errors, [], 'errors in the console');
  } finally {
    await page.close();
  }
}

const state = (page) => page.evaluate(() => ({
  output: window.adivina.output,
  ended: window.adivina.ended,
  status: window.adivina.status,
  runs: window.adivina.runs,
}));

// Holds the game's module back, as a slow network does, until the
// returned function lets it through; resolves once the page has asked for
// it and the field has the focus.
async function holdModule(page) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let asked;
  const requested = new Promise((resolve) => { asked = resolve; });
  await page.route(/\/adivina[^/]*\.wasm$/, async (route) => {
    asked();
    await held;
    await route.continue();
  });
  return {
    release,
    async requested() {
      await requested;
      await page.waitForFunction(() => window.adivina !== undefined &&
        document.activeElement === document.getElementById('line'));
    },
  };
}

// Runs test on a page whose module is held back: test(page, release).
function whileLoading(test, device = DESKTOP) {
  let hold;
  return withPage(async (page) => {
    await hold.requested();
    assert.equal((await state(page)).output, '', 'the game has not started');
    await test(page, hold.release);
  }, device, server.origin, async (page) => {
    hold = await holdModule(page);
  });
}

const setups = [
  ['on a desktop, with key presses', DESKTOP, ways.keys, { tabs: false }],
  ['on a phone, as an on-screen keyboard types', PHONE, ways.text, { tabs: true }],
  ['on a phone, composed', PHONE, ways.composition, { tabs: true }],
];

for (const [label, device, way, kinds] of setups) {
  describe(`the dialogue table, typed ${label}`, () => {
    for (const session of cases.filter((c) => typeable(c.input, kinds))) {
      it(session.name, TEST, () => withPage(async (page) => {
        await typeSession(page, session.input, way);
        const { output, status } = await state(page);
        assert.equal(output, session.output);
        assert.equal(status, 0);
      }, device));
    }
  });
}

// The ways a player types, on the device each belongs to.
const typists = [
  ['with key presses', DESKTOP, ways.keys],
  ['as an on-screen keyboard types', PHONE, ways.text],
  ['composed', PHONE, ways.composition],
];

// What the player sees in the console: its rendered text, the field's
// text in the field alone.
const seen = async (page) => (await page.evaluate(() => document.getElementById('console').innerText))
  .replace(/\n+$/, '');
const shown = (text) => text.replace(/\n+$/, '');

describe('typing ahead, while the game loads', () => {
  // Each line is shown as typed, after what is there, and once the game
  // takes it, where it takes it: after the prompt it answers.
  for (const [label, device, way] of typists) {
    it(`keeps the lines, in order, typed ${label}, each shown after the prompt it answers`, TEST,
      () => whileLoading(async (page, release) => {
        const lines = ['500', '250', '42', 's', '468', 'n'];
        for (const line of lines) {
          await way.type(page, line);
          await way.enter(page);
        }
        assert.equal(await seen(page), shown(LOADING + lines.map((line) => `${line}\n`).join('')));
        release();
        // Ended, or waiting for lines it did not get.
        await gameWaits(page);
        const { output, status } = await state(page);
        assert.equal(output, opening + high + high + won + end + opening + won + end);
        assert.equal(status, 0);
        assert.equal(await seen(page), shown(`${LOADING}${opening}500\n${high}250\n${high}42\n${won}s\n${end}` +
          `${opening}468\n${won}n\n${end}${device === DESKTOP ? DESKTOP_END : PHONE_END}`));
      }, device));
  }

  // A tap on «Enviar» with nothing typed is an empty line, shown where the
  // game takes it too; the game skips it.
  it('shows an empty line tapped in, and what follows, after the prompt', TEST,
    () => whileLoading(async (page, release) => {
      await page.getByRole('button', { name: 'Enviar' }).tap();
      await ways.text.type(page, '42');
      await page.getByRole('button', { name: 'Enviar' }).tap();
      release();
      assert.ok(await gameWaits(page));
      assert.equal((await state(page)).output, opening + won);
      assert.equal(await seen(page), shown(`${LOADING}${opening}\n42\n${won}`));
    }, PHONE));

  // At a terminal the end of input typed ahead is read where it was typed:
  // what follows it is for whatever reads next. So it is with Ctrl-D.
  it('takes Ctrl-D in its place among the lines', TEST, () => whileLoading(async (page, release) => {
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+d');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    release();
    await gameWaits(page);
    assert.deepEqual(await state(page), { output: opening + low + end, ended: true, status: 0, runs: 1 });
    // The line after it was for this run, which has ended: the next
    // one starts afresh, with the keyboard's Enter key.
    await page.keyboard.press('Enter');
    assert.ok(await gameWaits(page));
    assert.deepEqual(await state(page), { output: opening, ended: false, status: null, runs: 2 });
    assert.equal(await page.inputValue('#line'), '');
  }));

  // A tap on the button is for a game that waits: one while the page still
  // loads ends nothing, and the lines typed around it are played.
  for (const [label, device, way] of typists.slice(1)) {
    it(`takes no tap on «Terminar la entrada» before the game waits, typed ${label}`, TEST,
      () => whileLoading(async (page, release) => {
        await way.type(page, '1');
        await way.enter(page);
        await page.locator('#end-input').tap({ force: true });
        await way.type(page, '2');
        await way.enter(page);
        release();
        await page.waitForFunction((n) => window.adivina.ended || (window.adivina.waiting &&
          window.adivina.output.length === n), (opening + low + low).length);
        assert.deepEqual(await state(page), { output: opening + low + low, ended: false, status: null, runs: 1 });
      }, device));
  }
});

describe('typing', () => {
  // What the player sees in the console (its rendered text, which is what
  // a player reads, however the page builds it) is the dialogue: each line
  // once and in order, the lines typed where they were typed, and the
  // field's text in the field alone.
  for (const [label, device, way] of typists) {
    it(`shows on the page the dialogue as it was typed, each line once, typed ${label}`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await way.type(page, '50');
        assert.equal(await seen(page), shown(LOADING + opening));
        assert.equal(await page.inputValue('#line'), '50');
        await way.type(page, '0');
        await way.enter(page);
        assert.ok(await gameWaits(page));
        assert.equal(await seen(page), shown(`${LOADING}${opening}500\n${high}`));
        // With the focus away from the field (Tab to «Enviar»), the field's
        // name takes what the game asked; the screen shows it once still.
        await page.keyboard.press('Tab');
        await page.waitForFunction(() => document.activeElement === document.getElementById('send'));
        assert.equal(await seen(page), shown(`${LOADING}${opening}500\n${high}`), 'with the focus on «Enviar»');
        await page.keyboard.press('Shift+Tab');
        await page.waitForFunction(() => document.activeElement === document.getElementById('line'));
        await typeSession(page, '42\nn\n', way);
        assert.equal(await seen(page), shown(`${LOADING}${opening}500\n${high}42\n${won}n\n${end}${
          device === DESKTOP ? DESKTOP_END : PHONE_END}`));
      }, device));
  }

  it('shows the dialogue with what was typed, each line ended', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '500\n42\nn\n');
      assert.deepEqual(await screenLines(page), [
        '[Cargando el juego…]',
        'Yo he pensado unvalor entre 1 y 1000. ',
        'Puedes acertar mi numero?',
        'Porfavor, escribe tu primer numero.',
        '? 500',
        'El valor es muy alto. Porfavor, intenta de nuevo..',
        '? 42',
        '',
        'EXCELENTE! LO LOGRASTE!',
        'Quieres jugar de nuevo?(s o n)? n',
        '',
        '[Fin de la partida: estado de salida 0.]',
        '[Pulsa Intro para jugar otra vez.]',
      ]);
    }));

  it('edits in the field: Backspace, the cursor keys, selection', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.keyboard.press('Backspace');  // on an empty line: nothing
      await page.keyboard.type('5002');
      await page.keyboard.press('Home');
      await page.keyboard.press('Shift+ArrowRight');
      await page.keyboard.press('Shift+ArrowRight');
      await page.keyboard.press('Shift+ArrowRight');
      await page.keyboard.type('4');  // replaces the selected 500
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal((await screenLines(page))[4], '? 42');
      assert.equal((await state(page)).output, opening + won);
    }));

  // Every line end a paste (or a script's text) can hold, each ending one
  // line, as Unicode's guideline for reading lines has it: LF, CR LF, a
  // lone CR, NEL, the line and paragraph separators, and a form feed.
  // What follows the last line end stays in the field.
  const lineEnds = [['LF', '\n'], ['CR LF', '\r\n'], ['a lone CR', '\r'], ['NEL', '\u0085'],
    ['LS', '\u2028'], ['PS', '\u2029'], ['FF', '\f']];
  const pastes = [
    ...lineEnds.map(([name, e]) => [name, `500${e}42${e}n`, opening + high + won, 'n']),
    ['mixed', '500\r\n250\r10\n1\u20281000\u008542\u2029n', opening + high + high + low + low + high + won, 'n'],
    ['one at the end', '500\n', opening + high, ''],
    // Two line ends, so an empty line, which the game skips.
    ['CR CR LF', '500\r\r\n42\n', opening + high + won, ''],
    ['LF CR', '500\n\r42\n', opening + high + won, ''],
  ];
  const arrivals = [
    ['pasted', (page, text) => paste(page, text)],
    ['typed by a script in one piece', (page, text) => page.keyboard.insertText(text)],
  ];
  for (const [how, put] of arrivals) {
    for (const [name, text, output, rest] of pastes) {
      it(`takes text ${how} line by line, its line ends: ${name}`, TEST, () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await put(page, text);
        await page.waitForFunction((n) => window.adivina.output.length >= n && window.adivina.waiting,
          output.length);
        assert.equal((await state(page)).output, output);
        assert.equal(await page.inputValue('#line'), rest);
        // Shown as the lines it handed over, an empty one too, after the
        // prompt it was pasted at.
        const lines = text.split(/\r\n|[\n\r\f\u0085\u2028\u2029]/).slice(0, -1);
        const shown = (LOADING + opening + lines.map((line) => `${line}\n`).join('') +
          output.slice(opening.length) + rest).replace(/\n+$/, '').split('\n');
        assert.deepEqual(await screenLines(page), shown);
      }));
    }
  }

  it('takes a paste in the middle of what is typed', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await page.keyboard.type('52');
    await page.keyboard.press('ArrowLeft');
    await paste(page, '00\n4');  // the line 500, then 42 in the field
    assert.equal(await page.inputValue('#line'), '42');
    // The cursor where the paste ended, before the 2.
    assert.deepEqual(await page.evaluate(() => {
      const field = document.getElementById('line');
      return [field.selectionStart, field.selectionEnd];
    }), [1, 1]);
    await page.keyboard.press('Enter');
    assert.ok(await gameWaits(page));
    assert.equal((await state(page)).output, opening + high + won);
  }));

  it('takes a paste of 10,000 guesses, and keeps the transcript short', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await paste(page, `${'1\n'.repeat(9999)}42\n`);
      await page.waitForFunction(() => window.adivina.output.endsWith('(s o n)? '));
      const { output } = await state(page);
      assert.equal(output, opening + low.repeat(9999) + won);
      const kept = await page.evaluate(() => document.getElementById('transcript').textContent.length);
      assert.ok(kept < 110000, `the transcript keeps ${kept} characters`);
      // And the field is still in view, above everything written.
      const box = await page.locator('#line').boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= 640, `field at ${box.y}`);
    }, PHONE));

  it('takes a line of 100,000 digits typed by a script in one piece', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.keyboard.insertText(`${'7'.repeat(100000)}\n42\n`);
      await page.waitForFunction(() => window.adivina.output.endsWith('(s o n)? '));
      assert.equal((await state(page)).output, opening + prompt + won);
    }));

  it('hands over composed text once, when it is committed', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Input.imeSetComposition', { text: '4', selectionStart: 1, selectionEnd: 1 });
      await cdp.send('Input.imeSetComposition', { text: '42', selectionStart: 2, selectionEnd: 2 });
      assert.equal((await state(page)).output, opening);
      await cdp.send('Input.insertText', { text: '42' });
      assert.equal(await page.inputValue('#line'), '42');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal((await state(page)).output, opening + won);
    }, PHONE));

  // As some keyboards' suggestions and dictation commit text: the browser
  // does not let the page cancel it, but says what it was.
  it('takes composed text that holds line ends line by line, when it is committed', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.keyboard.type('25');
      await page.keyboard.press('ArrowLeft');
      const cdp = await page.context().newCDPSession(page);
      for (const text of ['0', '0\n', '00\n4']) {
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      }
      assert.equal((await state(page)).output, opening);
      await cdp.send('Input.insertText', { text: '00\n4' });
      // The line 200, then 45 in the field, the cursor before its 5.
      assert.ok(await gameWaits(page));
      assert.equal((await state(page)).output, opening + high);
      assert.equal(await page.inputValue('#line'), '45');
      assert.deepEqual(await page.evaluate(() => {
        const field = document.getElementById('line');
        return [field.selectionStart, field.selectionEnd];
      }), [1, 1]);
      assert.deepEqual((await screenLines(page)).slice(4), ['? 200', 'El valor es muy alto. Porfavor, intenta de nuevo..', '? 45']);
      await page.keyboard.press('Delete');
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal((await state(page)).output, opening + high + won);
    }, PHONE));

  it('hands characters beyond ASCII to the game as UTF-8, unreadable there', TEST,
    () => withPage(async (page) => {
      await typeSession(page, 'ñandú\n42\nn\n');
      assert.equal((await state(page)).output, opening + prompt + won + end);
    }));

  it('shows a character split between two writes once', TEST, () => withPage(async (page) => {
    const shown = await page.evaluate(() => {
      const form = document.getElementById('console').cloneNode(true);
      form.querySelector('.transcript').textContent = '';
      form.querySelector('.asked').textContent = '';
      document.body.append(form);
      const term = window.AdivinaConsole.createConsole(form);
      term.write(Uint8Array.of(0x61, 0xc3));
      term.write(Uint8Array.of(0xb1, 0x0a));
      const text = form.querySelector('.transcript').textContent;
      form.remove();
      return text;
    });
    assert.equal(shown, 'añ\n');
  }));

  // The game writes only ASCII, so a stand-in writes the rest: every byte
  // value in one chunk, and the bytes beyond ASCII on their own.
  it('keeps every byte written in window.adivina.output, a character each', TEST, () => {
    const chunks = [[...Array(256).keys()], [0x41, 0xa0, 0xe9, 0xff, 0x0a]];
    const standIn = `window.createAdivina = (game) => Promise.resolve({
      ccall() {
        for (const chunk of ${JSON.stringify(chunks)}) {
          game.HEAPU8 = Uint8Array.from(chunk);
          game.adivinaWrite(0, chunk.length);
        }
        return Promise.resolve(0);
      },
    });`;
    return withPage(async (page) => {
      await page.waitForFunction(() => window.adivina.ended);
      assert.deepEqual(await state(page), {
        output: String.fromCharCode(...chunks.flat()), ended: true, status: 0, runs: 1,
      });
    }, DESKTOP, server.origin, (page) => page.route('**/', async (route) => {
      // The page with the stand-in in place of the module's script, and
      // without the policy that names the real one's hash.
      const html = (await (await route.fetch()).text())
        .replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '')
        .replace(/<script>\s*var createAdivina[^]*?<\/script>/, () => `<script>${standIn}</script>`);
      assert.match(html, /window\.createAdivina = \(game\)/);
      await route.fulfill({ contentType: 'text/html', body: html });
    }));
  });
});

describe('the end of input and of a run', () => {
  it('ends the input with Ctrl-D at a prompt', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => window.adivina.ended);
    assert.deepEqual(await state(page), { output: opening + end, ended: true, status: 0, runs: 1 });
  }));

  // As at a terminal: the line stays on the screen without a line end, and
  // the game, which cannot tell whether the number goes on, waits.
  const endings = [
    ['with Ctrl-D', DESKTOP, ways.keys],
    ['with the button on a phone, the keyboard staying up', PHONE, ways.composition],
  ];
  for (const [label, device, way] of endings) {
    it(`hands over a line without its line end ${label}, then ends`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await way.type(page, '50');
        await way.endInput(page);
        assert.ok(await gameWaits(page));
        assert.equal(await page.inputValue('#line'), '');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
        assert.equal((await screenLines(page)).at(-1), '? 50');
        await way.endInput(page);
        await page.waitForFunction(() => window.adivina.ended);
        assert.deepEqual(await state(page), { output: opening + high + end, ended: true, status: 0, runs: 1 });
        assert.deepEqual((await screenLines(page)).slice(4, 7), ['? 50El valor es muy alto. Porfavor, intenta de nuevo..',
          '? ', (device === DESKTOP ? DESKTOP_END : PHONE_END).split('\n')[0]]);
      }, device));
  }

  it('ends the input with the button on a phone, at the replay question', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '42\n', ways.text);
      assert.deepEqual(await state(page), { output: opening + won + end, ended: true, status: 0, runs: 1 });
    }, PHONE));

  it('starts a new run on Enter after the end, from the first secret again', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '42\ns\n468\nn\n');
      await page.keyboard.type('500');  // ignored: no game is running
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.deepEqual(await state(page), { output: opening, ended: false, status: null, runs: 2 });
      await typeSession(page, '42\nn\n');
      assert.deepEqual(await state(page), { output: opening + won + end, ended: true, status: 0, runs: 2 });
    }));

  it('starts a new run with the button on a phone', TEST, () => withPage(async (page) => {
    await typeSession(page, '42\nn\n', ways.text);
    assert.ok(await page.locator('#end-input').isHidden());
    await page.locator('#again').tap();
    assert.ok(await gameWaits(page));
    assert.deepEqual(await state(page), { output: opening, ended: false, status: null, runs: 2 });
    assert.ok(await page.locator('#again').isHidden());
    assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  }, PHONE));
});

describe('what is left in the field when a run ends', () => {
  // Enter, and the button, start the next run on a desktop and on a phone;
  // the text was for the run that ended.
  const restarts = [
    ['with Enter', DESKTOP, ways.keys, (page) => page.keyboard.press('Enter')],
    ['with the button', DESKTOP, ways.keys, (page) => page.locator('#again').click()],
    ['with the button on a phone', PHONE, ways.text, (page) => page.locator('#again').tap()],
  ];
  for (const [label, device, way, restart] of restarts) {
    it(`is dropped when the next run starts ${label}`, TEST, () => withPage(async (page) => {
      await typeSession(page, '42\nn\n', way);
      await way.type(page, '500');
      assert.equal(await page.inputValue('#line'), '500');
      await restart(page);
      assert.ok(await gameWaits(page));
      assert.equal(await page.inputValue('#line'), '');
      assert.equal((await screenLines(page)).at(-1), '? ');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
      await way.type(page, '42');
      await way.enter(page);
      assert.ok(await gameWaits(page));
      assert.deepEqual(await state(page), { output: opening + won, ended: false, status: null, runs: 2 });
    }, device));
  }
});

describe('the page', () => {
  it('shows a screen reader a log of the game and a labelled field', TEST,
    () => withPage(async (page) => {
      await typeSession(page, '500\n42\nn\n');
      const tree = await page.locator('main').ariaSnapshot();
      assert.match(tree, /- log:[^]*- paragraph: .*El valor es muy alto\. [^]*EXCELENTE! LO LOGRASTE!/);
      assert.match(tree, /- textbox "Tu respuesta al juego"/);
      assert.match(tree, /- button "Jugar otra vez"/);
    }));

  it('is Spanish, strict about what it runs, and fits a phone', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      const facts = await page.evaluate(() => {
        const field = document.getElementById('line');
        const size = (element) => parseFloat(getComputedStyle(element).fontSize);
        return {
          lang: document.documentElement.lang,
          title: document.title,
          description: document.querySelector('meta[name="description"]').content,
          policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
          focused: document.activeElement === field,
          fieldSize: size(field),
          smallest: Math.min(...[...document.querySelectorAll('body *')].map(size)),
          overflow: document.scrollingElement.scrollWidth > window.innerWidth,
          field: [field.autocomplete, field.getAttribute('autocapitalize'),
            field.spellcheck, field.enterKeyHint],
        };
      });
      assert.equal(facts.lang, 'es');
      assert.match(facts.title, /adivina el número/);
      assert.match(facts.description, /número del 1 al 1000/);
      assert.doesNotMatch(facts.policy, /unsafe-inline|'unsafe-eval'/);
      // The page's files, WebAssembly, and the scripts in the page, each
      // by its hash.
      assert.match(facts.policy, /script-src 'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
      // The style sheet in the page too, by its hash.
      assert.match(facts.policy, /style-src 'self' 'sha256-[A-Za-z0-9+/]{43}=';/);
      assert.ok(facts.focused, 'the field has the focus');
      assert.ok(facts.fieldSize >= 16, `the field's font is ${facts.fieldSize} px`);
      assert.ok(facts.smallest >= 14, `the smallest font is ${facts.smallest} px`);
      assert.equal(facts.overflow, false);
      assert.deepEqual(facts.field, ['off', 'off', false, 'send']);
    }, PHONE));

  it('focuses the field on a tap on the transcript, which stays selectable', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.evaluate(() => document.activeElement.blur());
      await page.locator('#transcript').tap();
      assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
      const selected = await page.evaluate(() => {
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('transcript'));
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
        return document.getSelection().toString();
      });
      assert.match(selected, /^\[Cargando el juego…\]\nYo he pensado/);
    }, PHONE));
});

describe('a selection in the transcript', () => {
  const focused = (page) => page.evaluate(() => document.activeElement.id);
  const selected = (page) => page.evaluate(() => document.getSelection().toString());

  it('stays when the mouse ends it, and the next click there brings the field back', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.keyboard.type('500');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      const box = await page.locator('#transcript').boundingBox();
      await page.mouse.move(box.x + 1, box.y + 5);
      await page.mouse.down();
      await page.mouse.move(box.x + 200, box.y + 5, { steps: 4 });
      await page.mouse.up();
      assert.match(await selected(page), /^\[Cargando el juego…\]/);
      assert.notEqual(await focused(page), 'line');
      // Copied, the player clicks in the transcript and types on.
      await page.mouse.click(box.x + 40, box.y + 25);
      assert.equal(await selected(page), '');
      assert.equal(await focused(page), 'line');
      await page.keyboard.type('42');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      assert.equal((await state(page)).output, opening + high + won);
    }));

  it('stays when made with a double click', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await page.locator('#transcript').dblclick({ position: { x: 5, y: 5 } });
    assert.equal(await selected(page), 'Cargando');
    await page.locator('#transcript').click({ position: { x: 40, y: 25 } });
    assert.equal(await focused(page), 'line');
  }));
});

describe('the scroll position', () => {
  // Where the field is in the visual viewport (what is on the screen,
  // above a phone's keyboard), and how far the page is scrolled.
  const view = (page) => page.evaluate(() => {
    const box = document.getElementById('line').getBoundingClientRect();
    const screen = window.visualViewport;
    return {
      scrolled: window.scrollY,
      inView: box.top >= screen.offsetTop - 1 && box.bottom <= screen.offsetTop + screen.height + 1,
    };
  });
  const inView = (page) => page.waitForFunction(() => {
    const box = document.getElementById('line').getBoundingClientRect();
    const screen = window.visualViewport;
    return box.top >= screen.offsetTop - 1 && box.bottom <= screen.offsetTop + screen.height + 1;
  });

  for (const [label, device] of [['on a desktop', DESKTOP], ['on a phone', PHONE]]) {
    it(`starts at the page's top, the field in view, ${label}`, TEST, () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.deepEqual(await view(page), { scrolled: 0, inView: true });
    }, device));
  }

  it('comes back to the field when the game writes, after the player has scrolled up', TEST,
    () => withPage(async (page) => {
      assert.ok(await gameWaits(page));
      await paste(page, '1\n'.repeat(40));
      await page.waitForFunction(() => window.adivina.output.split('? ').length === 42 && window.adivina.waiting);
      await inView(page);
      await page.evaluate(() => window.scrollTo(0, 0));
      assert.equal((await view(page)).inView, false);
      await ways.text.type(page, '500');
      await page.keyboard.press('Enter');
      assert.ok(await gameWaits(page));
      await inView(page);
    }, PHONE));

  it('keeps the field in view when a phone\'s keyboard comes up', TEST, () => withPage(async (page) => {
    assert.ok(await gameWaits(page));
    await paste(page, '1\n'.repeat(20));
    await page.waitForFunction(() => window.adivina.output.split('? ').length === 22 && window.adivina.waiting);
    await inView(page);
    // The keyboard takes the screen's lower half.
    await page.setViewportSize({ width: 360, height: 300 });
    await inView(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'line');
  }, PHONE));
});

describe('the field on a narrow phone', () => {
  // Where the prompt's last line ends and where the field is, in the
  // page's pixels, and how many lines the prompt takes.
  const layout = (page) => page.evaluate(() => {
    const range = document.createRange();
    const text = document.getElementById('transcript').lastChild.firstChild;
    range.setStart(text, text.data.lastIndexOf('\n') + 1);
    range.setEnd(text, text.data.length);
    const rects = [...range.getClientRects()].filter((rect) => rect.width > 0);
    const last = rects[rects.length - 1];
    const field = document.getElementById('line').getBoundingClientRect();
    return {
      lines: new Set(rects.map((rect) => Math.round(rect.top))).size,
      prompt: { right: last.right, top: last.top, bottom: last.bottom },
      field: { left: field.left, right: field.right, middle: (field.top + field.bottom) / 2 },
      width: document.documentElement.clientWidth,
    };
  });

  // The replay question's lines at each width: 32 characters, with the
  // field's first one after them.
  for (const [width, questionLines] of [[320, 2], [360, 1]]) {
    it(`follows the last line of the replay question, ${width} px wide`, TEST,
      () => withPage(async (page) => {
        assert.ok(await gameWaits(page));
        await ways.text.type(page, '42');
        await ways.text.enter(page);
        assert.ok(await gameWaits(page));
        await ways.text.type(page, 's');
        assert.equal((await state(page)).output, opening + won);
        const { lines, prompt, field, width: shown } = await layout(page);
        assert.equal(lines, questionLines, `the question's lines at ${shown} px`);
        assert.ok(field.middle > prompt.top && field.middle < prompt.bottom,
          `the field (middle at ${field.middle}) is not on the prompt's last line (${prompt.top} to ${prompt.bottom})`);
        assert.ok(field.left >= prompt.right - 1, `the field starts at ${field.left}, before the prompt's end at ${prompt.right}`);
        assert.ok(field.right <= shown, `the field ends at ${field.right}, past the page's ${shown} px`);
      }, { ...PHONE, viewport: { width, height: 640 } }));
  }
});

describe('loading', () => {
  it('plays when the host sends the module as application/octet-stream', TEST, async () => {
    const careless = await serve(PAGE, { wasmType: 'application/octet-stream' });
    try {
      await withPage(async (page) => {
        await typeSession(page, '42\nn\n');
        assert.equal((await state(page)).output, opening + won + end);
      }, DESKTOP, careless.origin);
    } finally {
      await careless.close();
    }
  });

  it('says what the server did not have, in the player\'s words', TEST, async () => {
    const { page } = await openPage(browser, server.origin);
    try {
      await page.route(/\/adivina[^/]*\.wasm$/, (route) => route.fulfill({ status: 404, body: '' }));
      await page.goto(`${server.origin}/`);
      await page.waitForFunction(() => /No se pudo cargar/.test(document.body.textContent));
      assert.match(await page.textContent('#transcript'),
        /\[No se pudo cargar el juego: el servidor respondió 404 al pedir el juego\.\]/);
    } finally {
      await page.close();
    }
  });

  it('says that a page opened as a file needs a web server', TEST, async () => {
    const { page } = await openPage(browser, 'file://');
    try {
      await page.goto(`file://${path.join(PAGE, 'index.html')}`);
      await page.waitForFunction(() => /No se pudo cargar/.test(document.body.textContent));
      assert.match(await page.textContent('#transcript'), /se abrió como archivo/);
    } finally {
      await page.close();
    }
  });
});
