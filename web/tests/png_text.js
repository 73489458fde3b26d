'use strict';

// Text kept inside a PNG file: an iTXt chunk (UTF-8, uncompressed) under a
// keyword, as image tools show it and ignore it. The README's picture
// carries in one a record of what the page showed when it was taken.
const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

// The CRC-32 that each chunk carries, of its type and data.
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

// The file's chunks in order, each { type, data, start, end } (start and
// end delimit the whole chunk in the file). Throws on a file that is not a
// PNG, is cut short, or has a chunk whose CRC does not match.
function chunks(png) {
  if (png.length < SIGNATURE.length || !png.subarray(0, SIGNATURE.length).equals(SIGNATURE)) {
    throw new Error('not a PNG file');
  }
  const result = [];
  for (let at = SIGNATURE.length; at < png.length;) {
    if (at + 12 > png.length) {
      throw new Error('PNG file cut short');
    }
    const length = png.readUInt32BE(at);
    const end = at + 12 + length;
    if (end > png.length) {
      throw new Error('PNG file cut short');
    }
    const typeAndData = png.subarray(at + 4, at + 8 + length);
    if (crc32(typeAndData) !== png.readUInt32BE(at + 8 + length)) {
      throw new Error(`PNG chunk at byte ${at} fails its CRC`);
    }
    result.push({
      type: typeAndData.subarray(0, 4).toString('latin1'), data: typeAndData.subarray(4), start: at, end,
    });
    at = end;
  }
  return result;
}

// One chunk as the file holds it: length, type, data, CRC.
function chunk(type, data) {
  const typeAndData = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([length, typeAndData, crc]);
}

// An iTXt chunk's data: keyword, NUL, no compression (flag and method 0),
// no language tag, NUL, no translated keyword, NUL, then the text.
function textData(keyword, text) {
  return Buffer.concat([Buffer.from(keyword, 'latin1'), Buffer.from([0, 0, 0, 0, 0]), Buffer.from(text, 'utf8')]);
}

function isText(found, keyword) {
  const prefix = Buffer.concat([Buffer.from(keyword, 'latin1'), Buffer.from([0])]);
  return found.type === 'iTXt' && found.data.subarray(0, prefix.length).equals(prefix);
}

// The text kept under keyword, or null when the file keeps none.
function readText(png, keyword) {
  const found = chunks(png).find((c) => isText(c, keyword));
  if (!found) {
    return null;
  }
  const data = found.data.subarray(keyword.length + 1);
  if (data[0] !== 0) {
    throw new Error(`the PNG's ${keyword} text is compressed`);
  }
  // After the flag and method: language tag and translated keyword, each
  // ending with a NUL.
  const tagEnd = data.indexOf(0, 2);
  const translatedEnd = data.indexOf(0, tagEnd + 1);
  return data.subarray(translatedEnd + 1).toString('utf8');
}

// The same picture keeping text under keyword, in place of any text it
// kept there before, just before the image's end.
function withText(png, keyword, text) {
  const kept = chunks(png).filter((c) => !isText(c, keyword));
  const last = kept[kept.length - 1];
  if (!last || last.type !== 'IEND') {
    throw new Error('PNG file without its IEND chunk');
  }
  return Buffer.concat([
    SIGNATURE,
    ...kept.slice(0, -1).map((c) => png.subarray(c.start, c.end)),
    chunk('iTXt', textData(keyword, text)),
    png.subarray(last.start, last.end),
  ]);
}

// The picture's width and height in pixels.
function imageSize(png) {
  const header = chunks(png)[0];
  if (header.type !== 'IHDR') {
    throw new Error('PNG file without its IHDR chunk first');
  }
  return { width: header.data.readUInt32BE(0), height: header.data.readUInt32BE(4) };
}

module.exports = { readText, withText, imageSize, chunk, crc32 };
