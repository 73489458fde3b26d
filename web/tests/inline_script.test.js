'use strict';

// The build puts the page's scripts into the page, each let through the
// page's Content-Security-Policy by its hash: a browser must run them as
// they stand (non-ASCII text, Windows line ends, a $ that a replacement
// would read), and the build must stop rather than serve a page whose
// script cannot run.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');

const { inline } = require('../build/inline_script.js');
const { serve, launch, openPage } = require('./browser.js');

const PAGE = [
  '<!DOCTYPE html>',
  '<html lang="es">',
  '<head>',
  '<meta charset="utf-8">',
  '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; script-src \'self\'">',
  '<script src="start.js"></script>',
  '<title>t</title>',
  '</head>',
  '<body>',
  '<script src="page.js"></script>',
  '</body>',
  '</html>',
  '',
].join('\n');

describe('scripts put into the page', () => {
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

  it('run in the browser under the page\'s policy, with their text as it was', { timeout: 60000 },
    async () => {
      const script = "'use strict';\r\n// Año, número: «sí».\r\n" +
        "window.ran = 'sí $& $1 ' + String.raw`\\u0041`;\r\n";
      const html = inline(inline(PAGE, 'start.js', script), 'page.js',
        "window.ranToo = document.body !== null;");
      fs.writeFileSync(path.join(folder, 'index.html'), html);
      const server = await serve(folder);
      const { page, errors } = await openPage(browser, server.origin);
      try {
        await page.goto(`${server.origin}/`);
        assert.equal(await page.evaluate(() => window.ran), 'sí $& $1 \\u0041');
        assert.equal(await page.evaluate(() => window.ranToo), true);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
        await server.close();
      }
    });

  const refused = [
    ['a script that would end its element', PAGE, 'let a = "</SCRIPT>";', /would end or hide/],
    ['a script that opens an HTML comment', PAGE, 'let a = "<!--";', /would end or hide/],
    ['a page that does not load the script', PAGE.replace('start.js', 'other.js'), 'let a;',
      /must load start.js/],
    ['a page that loads it twice', PAGE.replace('<title>', '<script src="start.js"></script>\n<title>'),
      'let a;', /must load start.js/],
    ['a page with no policy for scripts', PAGE.replace("; script-src 'self'", ''), 'let a;',
      /one Content-Security-Policy/],
  ];
  for (const [label, html, script, why] of refused) {
    it(`are refused: ${label}`, () => {
      assert.throws(() => inline(html, 'start.js', script), why);
    });
  }
});
