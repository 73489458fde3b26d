'use strict';

// The console's line: the text field the player types in, and the input
// it makes, queued in order until the program reads it. Enter hands the
// line over with its line end; Ctrl-D hands it over without one, or on an
// empty line ends the input. Text that arrives with line ends (a paste,
// dictation, a script, a keyboard's composition) is taken line by line as
// if typed. A part of the console (console.js).
(function (global) {
  // Where a line ends, as Unicode's guideline for reading lines has it: LF,
  // CR LF, a lone CR, NEL, the line and paragraph separators, a form feed;
  // text pasted from anywhere breaks where its lines break.
  const LINE_END = /\r\n|[\n\r\f\u0085\u2028\u2029]/;
  // In the input queue: the end of input, in its place among the lines,
  // as a terminal keeps it. What follows it is for the next read.
  const END = null;
  const encoder = new TextEncoder();

  // onHand(text): input went to the program, to be shown where it went;
  // onRestart: the player starts a new run.
  function createLine(form, field, { onHand, onRestart }) {
    // Input finished before the program takes it (typed while the game
    // loads) is shown here, after the transcript, as typed; the program's
    // answers then come above it, each line moving into the transcript
    // after the prompt it answers, when the program takes it.
    const ahead = form.querySelector('.ahead');
    let queued = [];       // finished input the program has not read yet: { text, bytes }, or END
    let waiter = null;     // the program's pending read, if it waits
    let ended = false;     // the program has ended: Enter starts another

    // Where the browser cannot size the field to its text (WebKit has no
    // field-sizing), it is made as wide as its text here, each time the
    // text changes; the style sheet caps it at the console's width, past
    // which the field scrolls.
    const sizeField = global.CSS && CSS.supports('field-sizing', 'content') ? () => {} : () => {
      field.style.width = '0';
      field.style.width = `${field.scrollWidth + 2}px`;
    };
    function setField(text) {
      field.value = text;
      sizeField();
    }

    function hand(text) {
      queued.push(text === END ? END : { text, bytes: encoder.encode(text) });
      serve();
    }

    // Gives the waiting program what there is: the next input handed over
    // (a line, a paste), up to the size it asked for, or the end of input.
    // One at a time, so that the program answers each before it takes the
    // next, and each is shown where it went.
    function serve() {
      const input = queued[0];
      if (waiter && input !== undefined) {
        const { size, resolve } = waiter;
        waiter = null;
        if (input === END) {
          queued.shift();  // as at a terminal, reading may go on after
          resolve(null);
        } else {
          if (input.text !== null) {
            onHand(input.text);
            input.text = null;
          }
          const { bytes } = input;
          if (bytes.length > size) {
            input.bytes = bytes.subarray(size);
          } else {
            queued.shift();
          }
          resolve(bytes.subarray(0, size));
        }
      }
      ahead.textContent = queued.map((next) => (next && next.text) || '').join('');
    }

    // A new run, at the player's word: what the field holds was typed for
    // the run that ended.
    function restart() {
      setField('');
      if (onRestart) {
        onRestart();
      }
    }

    // Finished lines, shown and handed over at once. Once the program has
    // ended, the first line starts a new one instead, and nothing after it
    // counts.
    function enter(lines) {
      if (ended) {
        restart();
        return;
      }
      hand(lines.map((line) => `${line}\n`).join(''));
    }

    function endInput() {
      if (ended) {
        return;
      }
      const line = field.value;
      setField('');
      hand(line === '' ? END : line);  // the line so far, no line end
    }

    // What the field holds and where its selection is.
    function fieldNow() {
      const { value } = field;
      const start = field.selectionStart ?? value.length;
      return { value, start, end: field.selectionEnd ?? start };
    }

    // Text with line ends, put in at the field's cursor (or in place of the
    // selection of before): each finished line goes on, and what follows
    // the last line end stays in the field.
    function take(text, { value, start, end } = fieldNow()) {
      const after = value.slice(end);
      const lines = (value.slice(0, start) + text + after).split(LINE_END);
      const rest = lines.pop();
      setField(rest);
      const cursor = rest.length - Math.min(after.length, rest.length);
      field.setSelectionRange(cursor, cursor);
      if (lines.length > 0) {
        enter(lines);
      }
    }

    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const line = field.value;
      setField('');
      enter([line]);
    });
    field.addEventListener('input', sizeField);
    field.addEventListener('keydown', (event) => {
      if (event.ctrlKey && !event.altKey && !event.metaKey &&
          (event.key === 'd' || event.key === 'D')) {
        event.preventDefault();
        endInput();
      }
    });
    // A paste of one line is the field's own; of several, it would drop
    // the line ends.
    field.addEventListener('paste', (event) => {
      const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      if (LINE_END.test(text)) {
        event.preventDefault();
        take(text);
      }
    });
    // Text inserted in one piece (an on-screen keyboard's suggestion,
    // dictation, a script) that holds line ends, which a text field would
    // drop. Composition is left to the browser until it is committed.
    field.addEventListener('beforeinput', (event) => {
      if (event.inputType.startsWith('insert') && !event.isComposing &&
          typeof event.data === 'string' && LINE_END.test(event.data)) {
        event.preventDefault();
        take(event.data);
      }
    });
    // A composition's text cannot be cancelled, and the field has made its
    // line ends spaces by the time it ends; the end says what was
    // committed, which goes in as the field stood before it.
    let beforeComposition = null;
    field.addEventListener('compositionstart', () => {
      beforeComposition = fieldNow();
    });
    field.addEventListener('compositionend', (event) => {
      const before = beforeComposition;
      beforeComposition = null;
      if (before && typeof event.data === 'string' && LINE_END.test(event.data)) {
        take(event.data, before);
      }
    });
    sizeField();

    return {
      // Resolves to the next input, at most size bytes, or null at its end.
      read(size) {
        return new Promise((resolve) => {
          waiter = { size, resolve };
          serve();
        });
      },
      get waiting() {
        return waiter !== null;
      },
      // The end of input, as Ctrl-D gives it.
      endInput,
      // Another run, once the program has ended, as Enter starts it.
      startAgain() {
        if (ended) {
          restart();
        }
      },
      // A new program, which reads afresh: what the old one did not take
      // went with it.
      start() {
        ended = false;
      },
      // What the program did not take is gone with it.
      end() {
        ended = true;
        waiter = null;
        queued = [];
        serve();
      },
    };
  }

  global.AdivinaConsole = global.AdivinaConsole || {};
  global.AdivinaConsole.createLine = createLine;
})(window);
