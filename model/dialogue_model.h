#ifndef ADIVINA_MODEL_DIALOGUE_MODEL_H_
#define ADIVINA_MODEL_DIALOGUE_MODEL_H_

// A model of the game's whole dialogue, written from its rules and sharing
// no code with the game, so that a test can say what the game must write
// for any input rather than only what shape its output must have.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The same model fed its input a piece at a time, for the fuzzer, which
// chooses what to type next by the round the dialogue has reached; with
// run_model it would have to replay all it typed before each choice.
class model_session {
 public:
  explicit model_session(std::uint32_t generator);
  ~model_session();
  model_session(const model_session&) = delete;
  model_session& operator=(const model_session&) = delete;

  // Takes bytes as typed; input has not ended after them.
  void type(std::string_view bytes);
  // Rounds begun so far.
  int rounds() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

#endif  // ADIVINA_MODEL_DIALOGUE_MODEL_H_
