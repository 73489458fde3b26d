// Feeds arbitrary bytes to the game as its standard input and checks every
// byte it writes against the dialogue model, and how it ends: a player who
// declines leaves the rest of the input unread, anything else reads to the
// end. The game's generator carries on from one input to the next, and the
// model's keeps in step with it; a finding says how many draws came before
// it, and ADIVINA_FUZZ_DRAWS=N starts both generators N draws on, so that
// its file replays alone:
//   ADIVINA_FUZZ_DRAWS=N play_game_fuzzer FILE

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue_model.h"
#include "game/game.h"
#include "random/random.h"

namespace {

std::uint32_t model_generator = 1;
// Draws made before the current input, by the game and the model alike.
long long draws_before = 0;

// Bytes as a C string literal would spell them, so that a finding can be
// read and pasted into the dialogue table.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        }
    }
  }
  return out;
}

// The model's generator one draw on, for starting it further on and for
// naming the secrets of earlier rounds.
std::uint32_t step(std::uint32_t state) { return state * 214013U + 2531011U; }

int secret_of(std::uint32_t state) {
  return static_cast<int>((state >> 16) & 0x7FFF) % 1000 + 1;
}

// The same finding as a fresh run plays it, which is how the dialogue table
// runs every case: a round won at once, and "s", for each draw before it.
// Empty if the model does not play it the same way.
std::string from_a_fresh_run(std::string_view input) {
  std::string prefix;
  std::uint32_t continued = 1;
  for (long long i = 0; i < draws_before; ++i) {
    continued = step(continued);
    prefix += std::to_string(secret_of(continued)) + "\ns\n";
  }
  std::uint32_t fresh = 1;
  model_run alone = run_model(input, continued);
  model_run whole = run_model(prefix + std::string(input), fresh);
  if (whole.output.size() < alone.output.size() ||
      whole.output.compare(whole.output.size() - alone.output.size(),
                           std::string::npos, alone.output) != 0 ||
      whole.declined != alone.declined) {
    return "";
  }
  return prefix + std::string(input);
}

[[noreturn]] void report(std::string_view input, const std::string& what,
                         std::string_view expected, std::string_view actual) {
  std::size_t at =
      static_cast<std::size_t>(std::mismatch(expected.begin(), expected.end(),
                                             actual.begin(), actual.end())
                                   .first -
                               expected.begin());
  std::size_t from = at > 60 ? at - 60 : 0;
  std::cerr << what << "\ninput:    \"" << escaped(input) << "\"\n"
            << "first difference at byte " << at << "; from byte " << from
            << ":\nexpected: \"" << escaped(expected.substr(from, 120))
            << "\"\nactual:   \"" << escaped(actual.substr(from, 120)) << "\"\n"
            << "draws before this input: " << draws_before
            << "; replay its file alone with ADIVINA_FUZZ_DRAWS="
            << draws_before << "\n";
  std::string fresh = from_a_fresh_run(input);
  if (!fresh.empty()) {
    std::cerr << "the same from a fresh run, ready for the table:\n\""
              << escaped(fresh) << "\"\n";
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* draws = std::getenv("ADIVINA_FUZZ_DRAWS");
  draws_before = draws != nullptr ? std::atoll(draws) : 0;
  for (long long i = 0; i < draws_before; ++i) {
    next_random();
    model_generator = step(model_generator);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream input{std::string(bytes)};
  std::ostringstream output;
  std::streambuf* saved_in = std::cin.rdbuf(input.rdbuf());
  std::streambuf* saved_out = std::cout.rdbuf(output.rdbuf());
  play_game();
  // Read before the streams are put back, which clears their state.
  bool reached_end = std::cin.eof();
  std::cin.rdbuf(saved_in);
  std::cout.rdbuf(saved_out);

  model_run expected = run_model(bytes, model_generator);
  if (output.str() != expected.output) {
    report(bytes, "the game wrote other bytes than the model", expected.output,
           output.str());
  }
  if (reached_end == expected.declined) {
    report(bytes,
           expected.declined ? "the player declined, but the game read on"
                             : "input ran out, but the game did not see it",
           expected.output, output.str());
  }
  if (expected.declined) {
    auto taken = static_cast<std::size_t>(input.tellg());
    if (taken != expected.consumed) {
      report(bytes,
             "the game took " + std::to_string(taken) +
                 " bytes of input, the model " +
                 std::to_string(expected.consumed),
             expected.output, output.str());
    }
  }
  draws_before += expected.rounds;
  return 0;
}
