// The game as it would be with the standard tie: output flushed before
// every read, even one served from input already buffered. Built only for
// the benchmark, to show what flushing on refill saves.

#include <iostream>

#include "game/game.h"

int main() {
  play_game();
  std::cout.flush();
  return std::cout ? 0 : 1;
}
