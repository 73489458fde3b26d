#include <iostream>

#include "console/stdin_buffer.h"
#include "console/stdout_buffer.h"
#include "game/game.h"

// Arguments are accepted and ignored: the game has no options.
int main() {
  // The game's streams over buffers of the program's own (see their
  // headers). Static, because the streams use them up to the exit, and at
  // 64 KiB each they would take half the stack a web page's module has.
  static stdout_buffer output;
  static stdin_buffer input(std::cout);
  std::cout.rdbuf(&output);
  std::cin.rdbuf(&input);
  // Output goes out when the game is about to wait for input, at its own
  // line ends with a flush, and at exit; not before every read.
  std::cin.tie(nullptr);

  play_game();

  // Output that could not be written, or input that could not be read,
  // must not end as a success.
  bool ok = std::cout.flush() && !input.failed();
  // The library flushes std::cout once more as the program ends, after
  // the static buffers above are gone: it must find none.
  std::cout.rdbuf(nullptr);
  // A web page runs main as an asynchronous call, whose result is this
  // status.
  return ok ? 0 : 1;
}
