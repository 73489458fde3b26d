'use strict';

// Rewrites each script and style sheet named on the command line without
// its comments and blank lines: the comments are for whoever reads the
// sources, and a player would download them with every first visit (a
// third of the page's own scripts, gzipped). In a script, Acorn, which
// Emscripten uses too, finds them, so that nothing inside a string or a
// regular expression is taken for one; the code itself is left as it is,
// line for line. A style sheet's comments are found around its strings,
// the only place where CSS reads /* as text.
const fs = require('fs');
const acorn = require('acorn');

function tokens(source) {
  const all = [];
  for (const token of acorn.tokenizer(source, { ecmaVersion: 'latest' })) {
    all.push(`${token.type.label} ${JSON.stringify(token.value)}`);
  }
  return all.join('\n');
}

// Each comment's place in a style sheet: [start, end].
function styleComments(source) {
  const found = [];
  for (const match of source.matchAll(/"(?:[^"\\\n]|\\[^])*"|'(?:[^'\\\n]|\\[^])*'|\/\*[^]*?\*\//g)) {
    if (match[0].startsWith('/*')) {
      found.push([match.index, match.index + match[0].length]);
    }
  }
  return found;
}

function scriptComments(source) {
  const found = [];
  acorn.parse(source, {
    ecmaVersion: 'latest',
    onComment: (block, text, start, end) => found.push([start, end]),
  });
  return found;
}

for (const name of process.argv.slice(2)) {
  const source = fs.readFileSync(name, 'utf8');
  const style = name.endsWith('.css');
  let stripped = '';
  let from = 0;
  for (const [start, end] of style ? styleComments(source) : scriptComments(source)) {
    // A block comment may stand between two tokens: a space keeps them
    // apart; one that spans lines leaves a line end, for the same reason.
    stripped += source.slice(from, start) + (/\n/.test(source.slice(start, end)) ? '\n' : ' ');
    from = end;
  }
  stripped += source.slice(from);
  stripped = stripped.replace(/[ \t]+$/gm, '').replace(/\n{2,}/g, '\n').replace(/^\n/, '');
  // Blank lines and trailing spaces inside a template literal would be
  // lost too: the two must read as the same tokens.
  if (!style && tokens(stripped) !== tokens(source)) {
    throw new Error(`${name}: the script reads differently without its comments`);
  }
  fs.writeFileSync(name, stripped);
}
