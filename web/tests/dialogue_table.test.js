'use strict';

// The reader of the dialogue table, on small tables of its own.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, test } = require('node:test');

const { readDialogueTable } = require('./dialogue_table.js');

// Each table in a folder of its own, all gone once the tests have run.
const folders = [];
after(() => {
  for (const folder of folders) {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

function tableFile(text) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adivina-table-'));
  folders.push(folder);
  const file = path.join(folder, 'dialogues.txt');
  fs.writeFileSync(file, text, 'latin1');
  return file;
}

test('a text named twice is an error on its line', () => {
  const file = tableFile('# two of a name\ntext a "x"\n\ntext a "y"\n');
  assert.throws(() => readDialogueTable(file),
    { message: `${file}:4: a second text named a` });
});

test('a word is a text only if the table names it', () => {
  const file = tableFile('text a "x"\ncase c "1" a toString\n');
  assert.throws(() => readDialogueTable(file),
    { message: `${file}:2: not a text: toString` });
});
