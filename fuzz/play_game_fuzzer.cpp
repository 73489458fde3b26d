// Feeds the game its standard input and checks every byte it writes
// against the dialogue model, and how it ends: a player who declines leaves
// the rest of the input unread, anything else reads to the end. Most inputs
// are typed as they are, arbitrary bytes; one that begins with '#' is a
// session in words instead (see typed_from_words), which is how the fuzzer
// gets past the first round. The game's generator carries on from one input
// to the next, and the model's keeps in step with it; a finding says how
// many draws came before it, and ADIVINA_FUZZ_DRAWS=N starts both
// generators N draws on, so that its file replays alone (and a file of
// words turns into the same bytes again):
//   ADIVINA_FUZZ_DRAWS=N play_game_fuzzer FILE

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_model.h"
#include "game/game.h"
#include "random/random.h"

namespace {

std::uint32_t model_generator = 1;
// Draws made before the current input, by the game and the model alike.
long long draws_before = 0;
// Whether the current input was a session in words, for the report.
bool typed_from_a_session = false;
// The round in which a session's raw rest began, 0 if it had none.
std::size_t raw_from_round = 0;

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

// Raw bytes almost never reach a deep session: to win a round an input
// must type that round's secret, and which secret an input faces depends on
// the draws of every input before it, so an input that won a round once
// loses it the next time it is run, and coverage cannot build on it. A
// session in words makes its numbers from the secret of the round it is
// in, so the same input plays the same session whatever came before, and
// the fuzzer can grow it round by round: each byte after the '#' is one
// word, its low five bits, and the white space typed after it, its top
// three (0 is a line end, so a byte below 32 is a word and a line end).
// Raw input that begins with '#' is never typed as it is, which loses
// nothing: to the game it is one more item that is no number.
constexpr char session_mark = '#';

constexpr std::string_view blanks[8] = {"\n", " ",    "\r\n", "\t",
                                        "",   "\n\n", "\r",   "\v\f"};

// Words 0 to 11 are made from the round's secret, and from the next round's
// (typed ahead on the answer's line); 12 to 30 are fixed; 31 ends the
// words, and the rest of the file is typed as it is: raw bytes, but from a
// later round on.
constexpr std::string_view fixed_words[] = {
    // numbers at the edges
    "0", "1", "1000", "2147483647", "-2147483648", "2147483648", "-2147483649",
    "99999999999999999999",
    // answers
    "s", "si", "n", "S", "x",
    // no numbers
    "abc", "+", "-", "0x1f", "\xc3\xa9", ""};
constexpr unsigned raw_rest = 31;
static_assert(12 + std::size(fixed_words) == raw_rest, "one word a kind");

std::string word(unsigned kind, std::int64_t secret, std::int64_t next,
                 std::string_view blank) {
  std::string n = std::to_string(secret);
  switch (kind) {
    case 0:
      return n;
    case 1:  // won, and another round
      return n + std::string(blank) + "s";
    case 2:
      return std::to_string(secret - 1);
    case 3:
      return std::to_string(secret + 1);
    case 4:
      return std::to_string(secret / 2);
    case 5:
      return std::to_string(secret + 500);
    case 6:
      return "+" + n;
    case 7:
      return "0" + n;
    case 8:
      return "-" + n;
    case 9:  // won, and the full stop is the answer
      return n + ".";
    case 10:  // out of range, but the secret if cut to 32 bits
      return std::to_string(secret + (std::int64_t{1} << 32));
    case 11:
      return std::to_string(next);
    default:
      return std::string(fixed_words[kind - 12]);
  }
}

// The bytes a session in words types. The model, fed each word as it is
// typed, says which round the next word is played in. The words read are
// bounded, so that a session stays quick to play: 64 still play dozens of
// rounds.
std::string typed_from_words(std::string_view words, std::uint32_t generator) {
  constexpr std::size_t most_words = 64;
  model_session model(generator);
  std::vector<std::int64_t> secrets;  // of rounds 1, 2, ...
  auto secret_of_round = [&](std::size_t round) {
    while (secrets.size() < round) {
      generator = step(generator);
      secrets.push_back(secret_of(generator));
    }
    return secrets[round - 1];
  };
  std::string typed;
  std::size_t round = 1;
  for (std::size_t i = 0; i < words.size() && i < most_words; ++i) {
    auto byte = static_cast<unsigned char>(words[i]);
    if ((byte & 0x1fU) == raw_rest) {
      typed += words.substr(i + 1);
      raw_from_round = round;
      break;
    }
    std::string_view blank = blanks[byte >> 5];
    std::string piece = word(byte & 0x1fU, secret_of_round(round),
                             secret_of_round(round + 1), blank);
    piece += blank;
    typed += piece;
    model.type(piece);
    round = static_cast<std::size_t>(model.rounds());
  }
  return typed;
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
  std::cerr << what << "\n"
            << (typed_from_a_session ? "typed from the words in its file:\n"
                                     : "")
            << "input:    \"" << escaped(input) << "\"\n"
            << "first difference at byte " << at << "; from byte " << from
            << ":\nexpected: \"" << escaped(expected.substr(from, 120))
            << "\"\nactual:   \"" << escaped(actual.substr(from, 120)) << "\"\n"
            << "draws before this input: " << draws_before
            << "; replay its file alone with ADIVINA_FUZZ_DRAWS="
            << draws_before << "\n";
  // A session in words can play dozens of rounds, so late in a long run
  // the draws before an input number millions, and the fresh run's string
  // would take more memory than the fuzzer's limit to play, and be of no
  // use as a case. A session plays alike from any draw: its file replayed
  // with none before it spells a short one.
  constexpr long long most_draws_spelled = 100000;
  if (draws_before > most_draws_spelled) {
    std::cerr << "too many draws to spell from a fresh run"
              << (typed_from_a_session
                      ? "; ADIVINA_FUZZ_DRAWS=0 on its file may play it alike"
                      : "")
              << "\n";
    std::abort();
  }
  std::string fresh = from_a_fresh_run(input);
  if (!fresh.empty()) {
    std::cerr << "the same from a fresh run, ready for the table:\n\""
              << escaped(fresh) << "\"\n";
  }
  std::abort();
}

// The game runs the same lines in round 20 as in round 2, so its coverage
// cannot tell a deeper session from a shallower one. libFuzzer reads these
// counters as coverage of their own: one for each number of rounds a
// session played, and one for each round its raw rest began in, so that
// every round further is new ground for the fuzzer to keep.
constexpr std::size_t deepest = 64;
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t depth_counters[2 * deepest];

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
  std::string_view file(reinterpret_cast<const char*>(data), size);
  typed_from_a_session = !file.empty() && file.front() == session_mark;
  raw_from_round = 0;
  std::string typed = typed_from_a_session
                          ? typed_from_words(file.substr(1), model_generator)
                          : std::string(file);
  std::string_view bytes = typed;
  std::istringstream input{typed};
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
    // A text changed in the game alone differs from the model on the first
    // miss; say where else it stands.
    report(bytes,
           "the game wrote other bytes than the model (a text of the game "
           "stands in src/game/texts.h, model/dialogue_model.cpp and "
           "tests/dialogues.txt, and where `python3 tools/text-places` "
           "finds it: CONTRIBUTING.md, Changing one of the game's texts)",
           expected.output, output.str());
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
  if (typed_from_a_session) {
    auto rounds = static_cast<std::size_t>(expected.rounds);
    depth_counters[std::min(rounds, deepest) - 1] = 1;
    if (raw_from_round > 0) {
      depth_counters[deepest + std::min(raw_from_round, deepest) - 1] = 1;
    }
  }
  draws_before += expected.rounds;
  return 0;
}
