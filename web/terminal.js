'use strict';

// A terminal drawn on the page that behaves as a console does in its usual
// line mode: what is typed is echoed at the cursor, Backspace erases within
// the current line, Enter hands the line to the program with its line end,
// a paste is taken as if typed, lines typed before the program asks wait in
// order, and Ctrl-D on an empty line ends the input. The program writes
// bytes with write() and waits for input with read(). Used by the game's
// page and by the benchmark's floor page.
(function (global) {
  const TAB_WIDTH = 8;
  // The longest line the game writes has 52 characters: the font shrinks
  // on a narrow window, down to a floor, so that it fits without wrapping.
  const WIDEST_LINE = 54;
  const encoder = new TextEncoder();

  // Columns a character takes on the screen: two for the wide scripts and
  // emoji, one otherwise. Near enough for erasing what was echoed.
  function cellWidth(codePoint) {
    return (codePoint >= 0x1100 && codePoint <= 0x115f) ||
      (codePoint >= 0x2e80 && codePoint <= 0xa4cf) ||
      (codePoint >= 0xac00 && codePoint <= 0xd7a3) ||
      (codePoint >= 0xf900 && codePoint <= 0xfaff) ||
      (codePoint >= 0xfe30 && codePoint <= 0xfe4f) ||
      (codePoint >= 0xff00 && codePoint <= 0xff60) ||
      (codePoint >= 0x1f300 && codePoint <= 0x1faff) ? 2 : 1;
  }

  // What follows the last line end or carriage return in data (a string,
  // or UTF-8 bytes), as characters, and whether there was one: all that
  // decides the cursor's column. A UTF-8 sequence counts once, at its lead
  // byte.
  function lastLine(data) {
    if (typeof data === 'string') {
      const from = Math.max(data.lastIndexOf('\n'), data.lastIndexOf('\r')) + 1;
      return [data.slice(from), from > 0];
    }
    const from = Math.max(data.lastIndexOf(10), data.lastIndexOf(13)) + 1;
    let text = '';
    for (let i = from; i < data.length; i += 1) {
      if (data[i] < 0x80) {
        text += String.fromCharCode(data[i]);
      } else if (data[i] >= 0xc0) {
        text += '?';
      }
    }
    return [text, from > 0];
  }

  function createConsole(element, { onEnterAfterEnd } = {}) {
    const terminal = new global.Terminal({
      convertEol: true,
      screenReaderMode: true,
      cursorBlink: true,
      scrollback: 10000,
      fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, ' +
        'ui-monospace, monospace',
      fontSize: 16,
      theme: { background: '#101010', foreground: '#e8e8e8' },
    });
    const fit = new global.FitAddon.FitAddon();
    terminal.loadAddon(fit);
    terminal.open(element);

    let line = [];         // the line being typed: [text, columns] per character
    let queued = [];       // finished input the program has not read yet
    let queuedBytes = 0;
    let endOfInput = false;
    let waiter = null;     // the program's pending read, if it waits
    let ended = false;     // the program has ended: Enter starts another
    let column = 0;        // where the cursor is, to erase a tab exactly
    let unparsed = 0;      // writes the terminal has not taken in yet

    // Writes text, or UTF-8 bytes, to the terminal, following the cursor.
    function show(data) {
      const [tail, newLine] = lastLine(data);
      if (newLine) {
        column = 0;
      }
      for (const ch of tail) {
        if (ch === '\b') {
          column = Math.max(0, column - 1);
        } else if (ch === '\t') {
          column = Math.min(terminal.cols - 1,
            (Math.floor(column / TAB_WIDTH) + 1) * TAB_WIDTH);
        } else if (ch >= ' ' && ch !== '\x7f') {
          column = (column + cellWidth(ch.codePointAt(0))) % terminal.cols;
        }
      }
      unparsed += 1;
      terminal.write(data, () => { unparsed -= 1; });
    }

    function hand(bytes) {
      queued.push(bytes);
      queuedBytes += bytes.length;
      serve();
    }

    // Gives the waiting program what there is: all finished input up to
    // the size it asked for, or the end of input.
    function serve() {
      if (!waiter || (queuedBytes === 0 && !endOfInput)) {
        return;
      }
      const { size, resolve } = waiter;
      waiter = null;
      if (queuedBytes === 0) {
        endOfInput = false;  // as at a terminal, reading may go on after
        resolve(null);
        return;
      }
      const out = new Uint8Array(Math.min(size, queuedBytes));
      let filled = 0;
      while (filled < out.length) {
        const chunk = queued[0];
        const take = Math.min(chunk.length, out.length - filled);
        out.set(chunk.subarray(0, take), filled);
        filled += take;
        if (take === chunk.length) {
          queued.shift();
        } else {
          queued[0] = chunk.subarray(take);
        }
      }
      queuedBytes -= filled;
      resolve(out);
    }

    function lineText() {
      return line.map(([text]) => text).join('');
    }

    // Takes what the keyboard or a paste sent, character by character, and
    // echoes it all in one write.
    function take(data) {
      if (data.startsWith('\x1b')) {
        return;  // cursor keys and the like: a line-mode console has no use
      }
      let echo = '';
      const flushEcho = () => {
        if (echo) {
          show(echo);
          echo = '';
        }
      };
      for (const ch of data) {
        if (ended) {
          if (ch === '\r' || ch === '\n') {
            if (onEnterAfterEnd) {
              onEnterAfterEnd();
            }
            return;
          }
          continue;
        }
        if (ch === '\r' || ch === '\n') {
          echo += '\r\n';
          hand(encoder.encode(lineText() + '\n'));
          line = [];
        } else if (ch === '\x7f' || ch === '\b') {
          const last = line.pop();
          if (last) {
            const back = '\b'.repeat(last[1]);
            echo += last[0] === '\t' ? back : back + ' '.repeat(last[1]) + back;
          }
        } else if (ch === '\x04') {
          if (line.length > 0) {
            hand(encoder.encode(lineText()));  // the line so far, no line end
            line = [];
          } else {
            endOfInput = true;
            serve();
          }
        } else if (ch === '\t' || ch >= ' ') {
          flushEcho();
          const before = column;
          show(ch);
          const width = ch === '\t' ? column - before : cellWidth(ch.codePointAt(0));
          line.push([ch, Math.max(width, 0)]);
        }
      }
      flushEcho();
    }

    terminal.onData(take);

    // The largest font, up to 16 pixels, at which the game's widest line
    // fits the window; below 9 pixels it would not be readable.
    function resize() {
      const size = terminal.options.fontSize;
      const proposed = fit.proposeDimensions();
      if (proposed) {
        // Columns go with the inverse of the font size; round down, then
        // make sure.
        let fitting = Math.max(9, Math.min(16, Math.floor(size * proposed.cols / WIDEST_LINE)));
        for (; fitting !== size; fitting -= 1) {
          terminal.options.fontSize = fitting;
          const cols = fit.proposeDimensions().cols;
          if (cols >= WIDEST_LINE || fitting === 9) {
            break;
          }
        }
      }
      fit.fit();
    }
    new ResizeObserver(resize).observe(element);
    resize();
    terminal.focus();

    return {
      terminal,
      // Program output, as bytes (UTF-8 to the terminal).
      write(bytes) {
        show(bytes);
      },
      // The page's own words, which are not the program's output, on a
      // line of their own.
      say(text) {
        show(column === 0 ? text : `\r\n${text}`);
      },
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
      // Whether the terminal has taken in everything written to it.
      get drawn() {
        return unparsed === 0;
      },
      // A new program: nothing typed for the old one carries over.
      start() {
        line = [];
        queued = [];
        queuedBytes = 0;
        endOfInput = false;
        waiter = null;
        ended = false;
      },
      end() {
        ended = true;
        waiter = null;
      },
    };
  }

  global.AdivinaConsole = { createConsole };
})(window);
