'use strict';

// The console's controls: the send, end-of-input and again buttons and
// the end-of-input question, each leaving the focus in the field; the
// field and the controls kept in view; a tap on the page giving the field
// the focus. A part of the console (console.js).
(function (global) {
  // line: the console's line, which the buttons hand over to; the rest as
  // the console's options name them.
  function createControls(field, line, {
    sendButton, endButton, confirmEnd, againButton, controls,
  }) {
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
    field.addEventListener('input', follow);
    if (global.visualViewport) {
      global.visualViewport.addEventListener('resize', follow);
    }

    // A tap anywhere on the page brings the keyboard back (at the first
    // prompt most of a phone's screen is empty page), unless it was on a
    // control or to select text.
    document.addEventListener('click', (event) => {
      if (!(event.target instanceof Element && event.target.closest('button, input, a, select, textarea')) &&
          document.getSelection().isCollapsed) {
        field.focus({ preventScroll: true });
      }
    });
    // Pressed, a button leaves the focus where it is, in the field, so that
    // a phone's keyboard stays up, and the selection in it: Chromium left
    // the selection in a button's text that took the press, and the keys
    // typed next, with the field focused, went nowhere.
    document.addEventListener('mousedown', (event) => {
      if (event.target instanceof Element && event.target.closest('button')) {
        event.preventDefault();
      }
    });
    // The send button submits the form, as Enter does.
    if (sendButton) {
      sendButton.addEventListener('click', () => field.focus({ preventScroll: true }));
    }
    // The end-of-input button is for a program that waits (it is disabled
    // until then); one that would end the input asks first, so that no
    // stray tap ends a round. Ctrl-D, which no one presses by chance, does
    // not ask.
    let answer = '';
    if (endButton) {
      endButton.addEventListener('click', () => {
        if (field.value === '' && confirmEnd) {
          answer = '';
          confirmEnd.dialog.showPopover();
          confirmEnd.no.focus();
          return;
        }
        line.endInput();
        field.focus({ preventScroll: true });
      });
    }
    // The question is a popover, over a page that stays as it was, not a
    // modal dialog, which makes the rest of the page inert: Chromium tells a
    // screen reader of that as the log gone and back, and Orca read old
    // steps again as it closed; Firefox told none of the field's focus
    // after it, and Orca stayed in browse mode, taking the digits typed for
    // its own commands. Escape, a phone's back gesture, a tap beside it and
    // the focus leaving it go back to the round, as «Seguir jugando» does.
    if (confirmEnd) {
      const { dialog } = confirmEnd;
      const close = () => dialog.matches(':popover-open') && dialog.hidePopover();
      for (const [button, said] of [[confirmEnd.yes, 'end'], [confirmEnd.no, '']]) {
        button.addEventListener('click', () => {
          answer = said;
          close();
        });
      }
      dialog.addEventListener('focusout', (event) => {
        if (!dialog.contains(event.relatedTarget)) {
          close();
        }
      });
      // As it closes, before the browser would give the focus back to the
      // button that opened it: the next line goes to the field, which comes
      // into view with the controls (the header, with the button, may be
      // far above it).
      dialog.addEventListener('beforetoggle', (event) => {
        if (event.newState === 'closed') {
          if (answer === 'end') {
            line.endInput();
          }
          field.focus({ preventScroll: true });
          follow();
        }
      });
    }
    if (againButton) {
      againButton.addEventListener('click', () => {
        line.startAgain();
        field.focus({ preventScroll: true });
      });
    }

    return {
      follow,
      start() {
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
      // The program reads.
      reads() {
        if (endButton && endButton.disabled) {
          endButton.disabled = false;
        }
      },
      // again names what the again button does now.
      end(again) {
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

  global.AdivinaConsole = global.AdivinaConsole || {};
  global.AdivinaConsole.createControls = createControls;
})(window);
