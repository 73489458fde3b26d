'use strict';

// The console's transcript: what the program wrote, and the page's own
// notes, shown as they come and told to assistive technology a step at a
// time; and the field's name, which begins with what was last asked. A
// part of the console (console.js).
(function (global) {
  // The transcript keeps about this many characters of the newest output
  // (window.adivina.output keeps it all): a 10,000-guess paste would
  // otherwise leave the page half a megabyte of text to lay out and scroll.
  const KEPT_CHARACTERS = 100000;
  // The most of what the program last asked that the field's name keeps.
  const ASKED_CHARACTERS = 500;
  // Said when the program waits on after an empty line, which it skips
  // and answers with nothing: heard, the line would be its key alone.
  const EMPTY_LINE = '[Línea vacía: el juego sigue esperando.]\n';

  // field: the line's text field, which the name is for; onShow: called
  // as the transcript grows.
  function createTranscript(form, field, { onShow }) {
    const transcript = form.querySelector('.transcript');
    // What the program last asked (its answer to the line handed over, the
    // question after it), at the head of the field's name, so that a
    // screen reader coming back to the field says it.
    const asked = form.querySelector('.asked');

    let decoder = new TextDecoder('utf-8');
    let kept = 0;          // characters in the transcript
    let step = null;       // what was shown since the program last waited
    let lineOpen = false;  // the transcript's last line is unfinished
    let question = '';     // what the program (or the page) last said
    let answered = true;   // input went to the program since it said it
    let questionPasses = false;  // it is a passing note
    let blank = false;     // only white space went to the program since it last wrote

    // Adds text to what the console shows, at once, to the step being
    // written: all that is shown between two waits of the program, the
    // line handed over first. A screen reader is given a step only once it
    // is whole (tell()), as one paragraph of the log, and speaks it once.
    // Given each write as it came, Orca read the whole of Chromium's log
    // again each time; given several parts at once, it spoke only the last
    // in Firefox.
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
      onShow();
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
    function tell(waits) {
      if (waits && blank) {
        blank = false;
        show(lineOpen ? `\n${EMPTY_LINE}` : EMPTY_LINE, 'note');
      }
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

    return {
      // Program output, as UTF-8 bytes; a character split between two
      // writes shows once.
      write(bytes) {
        const text = decoder.decode(bytes, { stream: true });
        show(text);
        ask(text);
        blank = blank && text === '';
      },
      // The page's own words, as the console's say() takes them.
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
      // Input went to the program, shown as the player's line: what the
      // program says next is asked afresh.
      handed(text) {
        show(text);
        answered = true;
        blank = !/\S/.test(text);
      },
      // The program waits (waits), or the page has said something.
      tell,
      // A new program, whose bytes are decoded afresh.
      start() {
        answered = true;
        decoder = new TextDecoder('utf-8');
      },
      // The program has ended: the rest of its bytes.
      end() {
        const text = decoder.decode();
        show(text);
        ask(text);
        // Told with what the page says of the end, if it says it now.
        queueMicrotask(tell);
      },
    };
  }

  global.AdivinaConsole = global.AdivinaConsole || {};
  global.AdivinaConsole.createTranscript = createTranscript;
})(window);
