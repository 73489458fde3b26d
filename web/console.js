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
//
// It is made of three parts, one job each, which the page loads before
// this file: the transcript (console-transcript.js), the line
// (console-line.js) and the controls (console-controls.js).
(function (global) {
  // The parts leave their makers here; the page is given the console whole.
  const { createTranscript, createLine, createControls } = global.AdivinaConsole;

  // controls: what is kept in view below the field, with it (the buttons);
  // confirmEnd: { dialog, yes, no }, the question the end-of-input button
  // asks before it ends the input.
  function createConsole(form, options = {}) {
    const field = form.querySelector('.line');
    // The transcript grows: the field follows the last line.
    const transcript = createTranscript(form, field, { onShow: () => controls.follow() });
    const line = createLine(form, field, { onHand: transcript.handed, onRestart: options.onRestart });
    const controls = createControls(field, line, options);
    // Once the page's script that made the console has run, so that the
    // field's first name, which a screen reader says then, holds what that
    // script said first (the game loading).
    queueMicrotask(() => field.focus());

    return {
      // Program output, as UTF-8 bytes; a character split between two
      // writes shows once.
      write: transcript.write,
      // The page's own words, which are not the program's output, on
      // lines of their own; { passing: true }, for words true only until
      // the next thing said.
      say: transcript.say,
      // Resolves to the next input, at most size bytes, or null at its end.
      read(size) {
        controls.reads();
        const input = line.read(size);
        if (line.waiting) {
          transcript.tell(true);
        }
        return input;
      },
      get waiting() {
        return line.waiting;
      },
      // A new program: nothing typed for the old one carries over.
      start() {
        line.start();
        transcript.start();
        controls.start();
      },
      // The program has ended; again names what Enter and the button do
      // now.
      end(again) {
        transcript.end();
        line.end();
        controls.end(again);
      },
    };
  }

  global.AdivinaConsole = { createConsole };
})(window);
