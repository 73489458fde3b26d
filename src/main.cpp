#include <cstdlib>
#include <iostream>

#include "console/stdin_buffer.h"
#include "game/game.h"

// Arguments are accepted and ignored: the game has no options.
int main() {
  // Output goes out when the game is about to wait for input, at its own
  // line ends with a flush, and at exit; not before every read.
  std::ios_base::sync_with_stdio(false);
  static stdin_buffer input(std::cout);
  std::cin.rdbuf(&input);
  std::cin.tie(nullptr);

  play_game();

  // Output that could not be written must not end as a success.
  std::cout.flush();
  // Exit rather than return: on a web page, the game's waits for input
  // suspend and resume main, and a return from a resumed main never reaches
  // the runtime's exit, so the page would not learn the status.
  std::exit(std::cout ? 0 : 1);
}
