#include <iostream>

#include "game/game.h"

// Arguments are accepted and ignored: the game has no options.
int main() {
  play_game();
  // Output that could not be written must not end as a success.
  std::cout.flush();
  return std::cout ? 0 : 1;
}
