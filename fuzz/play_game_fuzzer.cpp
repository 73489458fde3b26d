// Feeds arbitrary bytes to the game as its standard input and checks that
// it returns and writes nothing but its own texts, in an order the dialogue
// allows. The generator carries on from input to input, so nothing here
// depends on which secret is current.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "game/game.h"
#include "game/texts.h"

namespace {

const std::string opening = std::string(texts::opening_1) + texts::opening_2 +
                            texts::opening_3 + "\n" + texts::prompt;
const std::string won =
    std::string(texts::congratulation) + texts::replay_question;

bool take(std::string_view& rest, std::string_view text) {
  if (rest.substr(0, text.size()) != text) {
    return false;
  }
  rest.remove_prefix(text.size());
  return true;
}

// The dialogue: rounds, each the opening, then any prompts and hints, then
// either the congratulation with a line end (another round may follow) or
// a lone line end at the very end of output (input ended at a guess).
bool is_dialogue(std::string_view rest) {
  for (;;) {
    if (!take(rest, opening)) {
      return false;
    }
    while (take(rest, texts::prompt) || take(rest, texts::low_hint) ||
           take(rest, texts::high_hint)) {
    }
    if (take(rest, won)) {
      if (!take(rest, "\n")) {
        return false;
      }
      if (rest.empty()) {
        return true;
      }
      continue;
    }
    return rest == "\n";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::istringstream input(
      std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream output;
  std::streambuf* saved_in = std::cin.rdbuf(input.rdbuf());
  std::streambuf* saved_out = std::cout.rdbuf(output.rdbuf());
  play_game();
  std::cin.rdbuf(saved_in);
  std::cout.rdbuf(saved_out);
  if (!is_dialogue(output.str())) {
    std::cerr << "output outside the dialogue:\n" << output.str() << '\n';
    std::abort();
  }
  return 0;
}
