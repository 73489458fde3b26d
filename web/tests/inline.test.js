'use strict';

// The build puts the page's scripts and its style sheet into the page,
// each let through the page's Content-Security-Policy by its hash: a
// browser must run and apply them as they stand (non-ASCII text, Windows
// line ends, a $ that a replacement would read), and the build must stop
// rather than serve a page whose script or style cannot be used.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const { inline } = require('../build/inline.js');
const { serve, launch, openPage } = require('./browser.js');

const PAGE = [
  '<!DOCTYPE html>',
  '<html lang="es">',
  '<head>',
  '<meta charset="utf-8">',
  '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; script-src \'self\'; style-src \'self\'">',
  '<script src="start.js"></script>',
  '<link rel="stylesheet" href="style.css">',
  '<title>t</title>',
  '</head>',
  '<body>',
  '<script src="page.js"></script>',
  '</body>',
  '</html>',
  '',
].join('\n');

describe('scripts and style sheets put into the page', () => {
  let browser;
  let folder;
  before(async () => {
    browser = await launch();
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-inline-'));
  });
  after(async () => {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  it('are used by the browser under the page\'s policy, with their text as it was', { timeout: 60000 },
    async () => {
      const script = "'use strict';\r\n// Año, número: «sí».\r\n" +
        "window.ran = 'sí $& $1 ' + String.raw`\\u0041`;\r\n";
      const style = '/* «sí» */\r\nbody::after { content: "ñ $&"; }\r\n';
      const html = inline(inline(inline(PAGE, 'start.js', script), 'page.js',
        "window.ranToo = document.body !== null;"), 'style.css', style);
      fs.writeFileSync(path.join(folder, 'index.html'), html);
      const server = await serve(folder);
      const { page, errors } = await openPage(browser, server.origin);
      try {
        await page.goto(`${server.origin}/`);
        assert.equal(await page.evaluate(() => window.ran), 'sí $& $1 \\u0041');
        assert.equal(await page.evaluate(() => window.ranToo), true);
        assert.equal(await page.evaluate(() => getComputedStyle(document.body, '::after').content), '"ñ $&"');
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
        await server.close();
      }
    });

  const refused = [
    ['a script that would end its element', PAGE, 'start.js', 'let a = "</SCRIPT>";', /would end or hide/],
    ['a script that opens an HTML comment', PAGE, 'start.js', 'let a = "<!--";', /would end or hide/],
    ['a style sheet that would end its element', PAGE, 'style.css', 'a::after { content: "</Style>"; }',
      /would end or hide/],
    ['a page that does not load the script', PAGE.replace('start.js', 'other.js'), 'start.js', 'let a;',
      /must load start.js/],
    ['a page that loads it twice', PAGE.replace('<title>', '<script src="start.js"></script>\n<title>'),
      'start.js', 'let a;', /must load start.js/],
    ['a page that does not load the style sheet', PAGE.replace('style.css', 'other.css'), 'style.css', 'a {}',
      /must load style.css/],
    ['a page with no policy for scripts', PAGE.replace("; script-src 'self'", ''), 'start.js', 'let a;',
      /one Content-Security-Policy with a script-src/],
    ['a page with no policy for styles', PAGE.replace("; style-src 'self'", ''), 'style.css', 'a {}',
      /one Content-Security-Policy with a style-src/],
    ['a file of another kind', PAGE, 'icon.svg', '<svg/>', /neither a script nor a style sheet/],
  ];
  for (const [label, html, name, text, why] of refused) {
    it(`are refused: ${label}`, () => {
      assert.throws(() => inline(html, name, text), why);
    });
  }
});
