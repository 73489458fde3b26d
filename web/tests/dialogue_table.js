'use strict';

// Reads tests/dialogues.txt, the dialogue cases every driver of the game
// checks: the same format the console tests read (see the file's head).
const fs = require('node:fs');
const path = require('node:path');

const TABLE = path.join(__dirname, '..', '..', 'tests', 'dialogues.txt');
const ESCAPES = { n: '\n', r: '\r', t: '\t', v: '\v', f: '\f', 0: '\0', '\\': '\\', '"': '"' };

// A quoted string at the front of rest: [bytes as a string of char codes
// 0..255, what follows it].
function takeQuoted(rest, where) {
  if (rest[0] !== '"') {
    throw new Error(`${where}: expected a quoted string`);
  }
  let out = '';
  let i = 1;
  for (; i < rest.length && rest[i] !== '"'; i += 1) {
    if (rest[i] !== '\\') {
      out += rest[i];
    } else if (rest[i + 1] === 'x' && /^[0-9a-fA-F]{2}$/.test(rest.substr(i + 2, 2))) {
      out += String.fromCharCode(parseInt(rest.substr(i + 2, 2), 16));
      i += 3;
    } else if (rest[i + 1] in ESCAPES) {
      out += ESCAPES[rest[i + 1]];
      i += 1;
    } else {
      throw new Error(`${where}: bad escape`);
    }
  }
  if (i >= rest.length) {
    throw new Error(`${where}: unterminated string`);
  }
  return [out, rest.slice(i + 1)];
}

function readDialogueTable(file = TABLE) {
  const texts = Object.create(null);  // so that no word finds a built-in
  const cases = [];
  let current = null;
  fs.readFileSync(file, 'latin1').split('\n').forEach((raw, index) => {
    const where = `${file}:${index + 1}`;
    const carriesOn = /^[ \t]/.test(raw);
    let rest = raw.trim();
    if (rest === '' || rest.startsWith('#')) {
      return;
    }
    if (!carriesOn) {
      const head = /^(\S+)[ \t]+(\S+)(.*)$/.exec(rest);
      if (!head) {
        throw new Error(`${where}: a name must follow ${rest}`);
      }
      const [, keyword, name] = head;
      rest = head[3].trim();
      if (keyword === 'text') {
        // A second text of the same name would silently join the first.
        if (name in texts) {
          throw new Error(`${where}: a second text named ${name}`);
        }
        texts[name] = takeQuoted(rest, where)[0];
        return;
      }
      if (keyword !== 'case') {
        throw new Error(`${where}: expected text or case`);
      }
      current = { name, input: null, output: '' };
      cases.push(current);
    } else if (!current) {
      throw new Error(`${where}: a carried-on line needs a case above it`);
    }
    if (current.input === null && rest.startsWith('"')) {
      [current.input, rest] = takeQuoted(rest, where);
    }
    for (const word of rest.trim().split(/[ \t]+/).filter(Boolean)) {
      if (current.input === null || !(word in texts)) {
        throw new Error(`${where}: not a text: ${word}`);
      }
      current.output += texts[word];
    }
  });
  return { texts, cases };
}

module.exports = { readDialogueTable };
