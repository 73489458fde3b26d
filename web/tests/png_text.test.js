'use strict';

// The text kept in a PNG file: what is written is read back, byte for
// byte in UTF-8, in a file whose picture and other chunks are untouched,
// and a file that was damaged or never had the text says so.
const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const zlib = require('node:zlib');

const { readText, withText, imageSize, chunk, crc32 } = require('./png_text.js');

// A 3 by 2 grey picture with a text chunk of another tool's. (The chunks'
// CRCs are the module's, checked on their own below.)
function picture() {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(3, 0);
  header.writeUInt32BE(2, 4);
  header[8] = 8;  // 8 bits, greyscale (colour type 0)
  const rows = Buffer.from([0, 10, 20, 30, 0, 40, 50, 60]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('tEXt', Buffer.from('Software\0a tool', 'latin1')),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

describe('text in a PNG file', () => {
  it('the CRC is PNG\'s: an empty IEND chunk\'s is AE426082', () => {
    assert.equal(crc32(Buffer.from('IEND', 'latin1')), 0xae426082);
  });

  it('is read back as written, the rest of the file untouched', () => {
    const original = picture();
    const text = 'viewport 3x2\n  "Adivina el número: «? »"\n\ttab, ñ, 🎲';
    const png = withText(original, 'adivina-page', text);
    assert.equal(readText(png, 'adivina-page'), text);
    assert.deepEqual(imageSize(png), { width: 3, height: 2 });
    // Only the new chunk was added, just before IEND.
    const iend = original.length - 12;
    assert.deepEqual(png.subarray(0, iend), original.subarray(0, iend));
    assert.deepEqual(png.subarray(png.length - 12), original.subarray(iend));
    assert.equal(readText(png, 'Software'), null, 'a tEXt chunk of another tool is not ours');
  });

  it('written again, replaces what it held', () => {
    const png = withText(withText(picture(), 'adivina-page', 'first'), 'adivina-page', 'second');
    assert.equal(readText(png, 'adivina-page'), 'second');
    assert.equal(png.length, withText(picture(), 'adivina-page', 'second').length);
    assert.equal(readText(withText(png, 'other', 'x'), 'adivina-page'), 'second');
  });

  it('a file without it, damaged, or not a PNG, says so', () => {
    assert.equal(readText(picture(), 'adivina-page'), null);
    const png = withText(picture(), 'adivina-page', 'Ctrl-D termina la entrada.');
    const damaged = Buffer.from(png);
    damaged[damaged.indexOf('Ctrl-D')] = 'X'.charCodeAt(0);
    assert.throws(() => readText(damaged, 'adivina-page'), /fails its CRC/);
    assert.throws(() => readText(png.subarray(0, png.length - 5), 'adivina-page'), /cut short/);
    assert.throws(() => readText(Buffer.from('GIF89a'), 'adivina-page'), /not a PNG/);
  });
});
