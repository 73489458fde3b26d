#ifndef ADIVINA_MODEL_DIALOGUE_MODEL_H_
#define ADIVINA_MODEL_DIALOGUE_MODEL_H_

// A model of the game's whole dialogue, written from its rules and sharing
// no code with the game, so that a test can say what the game must write
// for any input rather than only what shape its output must have.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct model_run {
  std::string output;        // every byte the game writes, "\n" for a line end
  bool declined = false;     // the player declined; otherwise input ran out
  std::size_t consumed = 0;  // bytes of input taken when the player declined
  int rounds = 0;            // rounds begun, each one draw of the generator
};

// Plays input through the model. generator is the secret-number
// generator's state, which carries on from one call to the next as it does
// from round to round; a fresh program starts it at 1.
model_run run_model(std::string_view input, std::uint32_t& generator);

#endif  // ADIVINA_MODEL_DIALOGUE_MODEL_H_
