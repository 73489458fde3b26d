#ifndef ADIVINA_RANDOM_RANDOM_H_
#define ADIVINA_RANDOM_RANDOM_H_

// Advances the game's generator by one step and returns its next draw, a
// number from 0 to 32767. The generator starts from the same state in every
// run and cannot be reseeded, so every run sees the same draws.
int next_random();

#endif  // ADIVINA_RANDOM_RANDOM_H_
