#ifndef ADIVINA_GAME_GAME_H_
#define ADIVINA_GAME_GAME_H_

#include <cstdint>

// Plays rounds on std::cin and std::cout until the player declines another
// round. It also returns, after writing one line end, when input ends, and
// at once when std::cout can no longer be written; the caller tells the two
// endings apart by the state of std::cout.
void play_game();

// Returns whether guess equals secret. When they differ, writes the low or
// the high hint to std::cout first; on a hit it writes nothing.
bool check_guess(std::int32_t guess, std::int32_t secret);

#endif  // ADIVINA_GAME_GAME_H_
