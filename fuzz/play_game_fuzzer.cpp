// Feeds arbitrary bytes to the game as its standard input and checks every
// byte it writes against the dialogue model, and how it ends: a player who
// declines leaves the rest of the input unread, anything else reads to the
// end. The game's generator carries on from one input to the next, and the
// model's keeps in step with it.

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

namespace {

std::uint32_t model_generator = 1;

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
            << "\"\nactual:   \"" << escaped(actual.substr(from, 120))
            << "\"\n";
  std::abort();
}

}  // namespace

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
  return 0;
}
