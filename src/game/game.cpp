#include "game/game.h"

#include <iostream>
#include <limits>

#include "game/texts.h"
#include "random/random.h"

namespace {

// The white space that formatted extraction skips in the classic locale.
bool is_blank(std::istream::int_type c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Skips white space before the next item, noting in line_start whether a
// line end went by, which decides below whether an unreadable guess earns a
// fresh prompt. It works on the stream buffer itself: peek and ignore would
// each build a sentry for every character, a good part of the cost of a
// scripted guess. Returns false, with eofbit set, when input has ended.
bool skip_blanks(std::istream& in, bool& line_start) {
  std::streambuf* buffer = in.rdbuf();
  for (auto c = buffer->sgetc();; c = buffer->snextc()) {
    if (std::istream::traits_type::eq_int_type(
            c, std::istream::traits_type::eof())) {
      in.setstate(std::ios_base::eofbit);
      return false;
    }
    if (!is_blank(c)) {
      return true;
    }
    if (c == '\n') {
      line_start = true;
    }
  }
}

// Reads the next guess. An item that is not a decimal integer in the 32-bit
// range is dropped with the rest of its line: leaving the stream failed would
// turn every later read into an endless stream of hints. If the item began
// its line the player gets a fresh prompt; if it followed something on the
// same line (the "i" of "si", the "abc" of "500 abc") the prompt already on
// the screen still stands. Returns false when the game must stop: input has
// ended, or output can no longer be written.
bool read_guess(std::int32_t& guess, bool& line_start) {
  for (;;) {
    if (!std::cout || !skip_blanks(std::cin, line_start)) {
      return false;
    }
    if (std::cin >> guess) {
      line_start = false;
      return true;
    }
    std::cin.clear();
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (std::cin.eof()) {
      return false;
    }
    if (line_start) {
      std::cout << texts::prompt;
    }
    line_start = true;
  }
}

// Reads the one-character answer to the replay question; the rest of its
// line stays in the input for the next round. Same return as read_guess.
bool read_answer(char& answer, bool& line_start) {
  if (!std::cout || !skip_blanks(std::cin, line_start)) {
    return false;
  }
  std::cin >> answer;
  line_start = false;
  return true;
}

}  // namespace

bool check_guess(std::int32_t guess, std::int32_t secret) {
  if (guess == secret) {
    return true;
  }
  std::cout << (guess < secret ? texts::low_hint : texts::high_hint);
  return false;
}

void play_game() {
  // The game skips white space itself, so that it sees the line ends go by;
  // by the time it extracts an item none is left, so the extraction's own
  // skip would only look at the item's first character once more, a cost
  // on every guess a script sends.
  std::cin.unsetf(std::ios_base::skipws);
  std::int32_t secret = 0;
  std::int32_t guess = 0;
  char answer = 0;
  // True while only white space stands between the last line end (or the
  // start of input) and the next item.
  bool line_start = true;
  do {
    secret = next_random() % 1000 + 1;
    std::cout << texts::opening_1 << texts::opening_2 << texts::opening_3
              << std::endl
              << texts::prompt;
    do {
      if (!read_guess(guess, line_start)) {
        // Input ended: leave the shell's prompt on a fresh line. (On
        // broken output this writes nothing, which is as it should be.)
        std::cout << std::endl;
        return;
      }
    } while (!check_guess(guess, secret));
    std::cout << texts::congratulation << texts::replay_question;
    if (!read_answer(answer, line_start)) {
      std::cout << std::endl;
      return;
    }
    std::cout << std::endl;
  } while (answer == 's');
}
