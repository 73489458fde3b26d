'use strict';

// A console in line mode, made of the browser's own elements: a transcript
// of what the program wrote (an ARIA log, its unfinished last line, the
// prompt, included) and a text field after its last line. The field does
// the editing; Enter, or the send button, hands the line to the program
// with its line end and shows it in the transcript; Ctrl-D, or the
// end-of-input button, hands over the line without a line end, or on an
// empty line ends the input (the button only once the program waits, and
// only once the player has confirmed it). Text that arrives with line
// ends (a paste, dictation, a script, a keyboard's composition) is taken
// line by line as if typed. Lines finished before the program asks wait in
// order, and so does an end of input among them. The program
// writes bytes with write() and waits for input with read(). Used by the
// game's page and by the benchmark's floor page.
(function (global) {
  // The transcript keeps about this many characters of the newest output
  // (window.adivina.output keeps it all): a 10,000-guess paste would
  // otherwise leave the page half a megabyte of text to lay out and scroll.
  const KEPT_CHARACTERS = 100000;
  // Where a line ends, as Unicode's guideline for reading lines has it: LF,
  // CR LF, a lone CR, NEL, the line and paragraph separators, a form feed;
  // text pasted from anywhere breaks where its lines break.
  const LINE_END = /\r\n|[\n\r\f\u0085\u2028\u2029]/;
  // In the input queue: the end of input, in its place among the lines,
  // as a terminal keeps it. What follows it is for the next read.
  const END = null;
  const encoder = new TextEncoder();
  // The most of what the program last asked that the field's name keeps.
  const ASKED_CHARACTERS = 500;

  // controls: what is kept in view below the field, with it (the buttons);
  // confirmEnd: { dialog, yes, no }, the question the end-of-input button
  // asks before it ends the input.
  function createConsole(form, {
    sendButton, endButton, confirmEnd, againButton, controls, onRestart,
  } = {}) {
    const transcript = form.querySelector('.transcript');
    // What the program last asked (its answer to the line handed over, the
    // question after it), at the head of the field's name, so that a
    // screen reader coming back to the field says it.
    const asked = form.querySelector('.asked');
    const field = form.querySelector('.line');

    let decoder = new TextDecoder('utf-8');
    let kept = 0;          // characters in the transcript
    let queued = [];       // finished input the program has not read yet: bytes, or END
    let waiter = null;     // the program's pending read, if it waits
    let ended = false;     // the program has ended: Enter starts another
    let step = null;       // what was shown since the program last waited
    let lineOpen = false;  // the transcript's last line is unfinished
    let question = '';     // what the program (or the page) last said
    let answered = true;   // input went to the program since it said it
    let questionPasses = false;  // it is a passing note

    // Keeps the line being typed in view, and the controls below it, above
    // a phone's keyboard too (the field first, where both do not fit), as
    // the program writes and as a long line takes a line of its own; once
    // a frame at most, however many changes it had.
    let following = false;
    function follow() {
      if (!following) {
        following = true;
        requestAnimationFrame(() => {
          following = false;
          if (controls) {
            controls.scrollIntoView({ block: 'nearest', behavior: 'instant' });
          }
          field.scrollIntoView({ block: 'nearest', behavior: 'instant' });
        });
      }
    }

    // Adds text to what the console shows, at once, to the step being
    // written: all that is shown between two waits of the program, the
    // line handed over first. A screen reader is given a step only once it
    // is whole (tell()), as one paragraph of the log, and speaks it once.
    // Given each write as it came, Orca read the whole of Chromium's log
    // again each time; given several parts at once, it spoke only the last
    // in Firefox.
    // The field follows the last line.
    function show(text, kind) {
      if (text === '') {
        return;
      }
      if (!step) {
        step = document.createElement('span');
        step.setAttribute('role', 'paragraph');
        step.setAttribute('aria-hidden', 'true');
        transcript.append(step);
      }
      if (kind) {
        const note = document.createElement('span');
        note.className = kind;
        note.textContent = text;
        step.append(note);
      } else {
        step.append(text);
      }
      kept += text.length;
      // The oldest steps go whole; the one being written, a write at a time.
      for (;;) {
        const first = transcript.firstChild;
        const oldest = first === step && first.childNodes.length > 1 ? first.firstChild : first;
        if (kept <= KEPT_CHARACTERS || oldest === transcript.lastChild) {
          break;
        }
        kept -= oldest.textContent.length;
        oldest.remove();
      }
      lineOpen = !text.endsWith('\n');
      follow();
    }

    // What the program or the page says, as what it last asked: the end of
    // it, for a long paste's answers. A passing note (the game loading)
    // holds only until the next thing said, which replaces it.
    function ask(text, passing = false) {
      if (text === '') {
        return;
      }
      question = ((answered ? '' : question) + text).slice(-ASKED_CHARACTERS);
      answered = passing;
      questionPasses = passing;
    }

    // The field's name: what was last asked, then the field's own label.
    function name() {
      asked.textContent = question;
      namedByNote = questionPasses;
    }

    // Tells a screen reader of the step written, as the program waits or
    // the page has said something: the step, its writes merged, is given
    // to it whole. The field's name takes what was asked only while the
    // field is away from the focus, where a change is not spoken; a
    // passing note in it goes as soon as something else is told, under
    // the focus too (Orca says no change of a page's names), so that the
    // field is not named by what is no longer true.
    function tell() {
      if (step) {
        step.normalize();
        held.push(step);
        step = null;
      }
      if (!ready) {
        return;
      }
      for (const part of held) {
        part.removeAttribute('aria-hidden');
      }
      held = [];
      if (document.activeElement !== field) {
        name();
      } else if (namedByNote && !questionPasses) {
        asked.textContent = '';
        namedByNote = false;
      }
    }
    field.addEventListener('blur', name);
    // Firefox tells a screen reader of no change made before its own view
    // of the page has loaded, a frame or two after the load event: the
    // steps written by then are held, each whole, and told after it. A
    // passing note said by then (the game loading) would be told or not by
    // chance, by how soon that view comes: it is told as the field's name
    // instead, which a screen reader says as it first comes to the field
    // (at once in Chromium, once that view has loaded in Firefox), and it
    // is not told again through the log.
    let held = [];
    let namedByNote = false;  // the field's name holds a passing note
    let ready = document.readyState === 'complete';
    if (!ready) {
      window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => {
        ready = true;
        tell();
      })), { once: true });
    }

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

    function hand(input) {
      answered = true;
      queued.push(input);
      serve();
    }

    // Gives the waiting program what there is: the finished input up to
    // the size it asked for and the next end of input, or that end.
    function serve() {
      if (!waiter || queued.length === 0) {
        return;
      }
      const { size, resolve } = waiter;
      waiter = null;
      if (queued[0] === END) {
        queued.shift();  // as at a terminal, reading may go on after
        resolve(null);
        return;
      }
      const chunks = [];
      let length = 0;
      while (length < size && queued.length > 0 && queued[0] !== END) {
        let chunk = queued[0];
        if (chunk.length > size - length) {
          queued[0] = chunk.subarray(size - length);
          chunk = chunk.subarray(0, size - length);
        } else {
          queued.shift();
        }
        chunks.push(chunk);
        length += chunk.length;
      }
      const out = new Uint8Array(length);
      let at = 0;
      for (const chunk of chunks) {
        out.set(chunk, at);
        at += chunk.length;
      }
      resolve(out);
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
      const text = lines.map((line) => `${line}\n`).join('');
      show(text);
      hand(encoder.encode(text));
    }

    function endInput() {
      if (ended) {
        return;
      }
      const line = field.value;
      setField('');
      if (line !== '') {
        show(line);
        hand(encoder.encode(line));  // the line so far, no line end
      } else {
        hand(END);
      }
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
    field.addEventListener('input', () => {
      sizeField();
      follow();
    });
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
    // A tap anywhere on the page brings the keyboard back (at the first
    // prompt most of a phone's screen is empty page), unless it was on a
    // control or to select text.
    document.addEventListener('click', (event) => {
      if (!(event.target instanceof Element && event.target.closest('button, input, a, select, textarea')) &&
          document.getSelection().isCollapsed) {
        field.focus({ preventScroll: true });
      }
    });
    if (global.visualViewport) {
      global.visualViewport.addEventListener('resize', follow);
    }
    // The send button submits the form, as Enter does; pressed, it leaves
    // the focus in the field, so that a phone's keyboard stays up.
    if (sendButton) {
      sendButton.addEventListener('mousedown', (event) => event.preventDefault());
      sendButton.addEventListener('click', () => field.focus({ preventScroll: true }));
    }
    // The end-of-input button is for a program that waits (it is disabled
    // until then); one that would end the input asks first, so that no
    // stray tap ends a round. Ctrl-D, which no one presses by chance, does
    // not ask.
    if (endButton) {
      endButton.addEventListener('mousedown', (event) => event.preventDefault());
      endButton.addEventListener('click', () => {
        if (field.value === '' && confirmEnd) {
          confirmEnd.dialog.returnValue = '';
          confirmEnd.dialog.showModal();
          confirmEnd.no.focus();
          return;
        }
        endInput();
        field.focus({ preventScroll: true });
      });
    }
    if (confirmEnd) {
      // Closing gives the focus back to the button that opened the
      // question; the player's next line goes to the field.
      for (const [button, answer] of [[confirmEnd.yes, 'end'], [confirmEnd.no, '']]) {
        button.addEventListener('click', () => {
          confirmEnd.dialog.close(answer);
          field.focus({ preventScroll: true });
        });
      }
      // Closed by an answer, or by Escape (a phone's back gesture).
      confirmEnd.dialog.addEventListener('close', () => {
        if (confirmEnd.dialog.returnValue === 'end') {
          endInput();
        }
        field.focus({ preventScroll: true });
      });
    }
    if (againButton) {
      againButton.addEventListener('click', () => {
        if (ended) {
          restart();
        }
        field.focus({ preventScroll: true });
      });
    }
    sizeField();
    // Once the page's script that made the console has run, so that the
    // field's first name, which a screen reader says then, holds what that
    // script said first (the game loading).
    queueMicrotask(() => field.focus());

    return {
      // Program output, as UTF-8 bytes; a character split between two
      // writes shows once.
      write(bytes) {
        const text = decoder.decode(bytes, { stream: true });
        show(text);
        ask(text);
      },
      // The page's own words, which are not the program's output, on
      // lines of their own; passing, for words true only until the next
      // thing said.
      say(text, { passing = false } = {}) {
        show(lineOpen ? `\n${text}` : text, 'note');
        ask(text, passing);
        if (passing && !ready && step.childNodes.length === 1) {
          step.normalize();
          step = null;
          name();
        }
        tell();
      },
      // Resolves to the next input, at most size bytes, or null at its end.
      read(size) {
        if (endButton && endButton.disabled) {
          endButton.disabled = false;
        }
        return new Promise((resolve) => {
          waiter = { size, resolve };
          serve();
          if (waiter) {
            tell();  // it waits
          }
        });
      },
      get waiting() {
        return waiter !== null;
      },
      // A new program: nothing typed for the old one carries over.
      start() {
        queued = [];
        waiter = null;
        ended = false;
        answered = true;
        decoder = new TextDecoder('utf-8');
        for (const button of [sendButton, endButton]) {
          if (button) {
            button.hidden = false;
          }
        }
        if (endButton) {
          endButton.disabled = true;  // until the program waits
        }
        if (againButton) {
          againButton.hidden = true;
        }
      },
      // The program has ended; again names what Enter and the button do
      // now.
      end(again) {
        const text = decoder.decode();
        show(text);
        ask(text);
        // Told with what the page says of the end, if it says it now.
        queueMicrotask(tell);
        ended = true;
        waiter = null;
        for (const button of [sendButton, endButton]) {
          if (button) {
            button.hidden = true;
          }
        }
        if (againButton) {
          if (again) {
            againButton.textContent = again;
          }
          againButton.hidden = false;
        }
      },
    };
  }

  global.AdivinaConsole = { createConsole };
})(window);
