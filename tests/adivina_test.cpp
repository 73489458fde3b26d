// The program as players and scripts meet it: whole sessions fed to the
// built executable, with the exact bytes it writes and how it ends.

#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <tuple>

#include "child_process.h"

namespace {

// The texts are spelled out again here, on purpose: a typo in the game's
// own copy must fail these tests.
const std::string opening =
    "Yo he pensado unvalor entre 1 y 1000. \n"
    "Puedes acertar mi numero?\n"
    "Porfavor, escribe tu primer numero.\n"
    "? ";
const std::string prompt = "? ";
const std::string low = "El valor es demasiado bajo. Intenta de nuevo\n? ";
const std::string high =
    "El valor es muy alto. Porfavor, intenta de nuevo..\n? ";
const std::string won =
    "\nEXCELENTE! LO LOGRASTE!\n"
    "Quieres jugar de nuevo?(s o n)? ";
const std::string end = "\n";

// What arrives for text the program writes: a program for a platform whose
// text lines end with CR LF writes each line end as that pair.
std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '\n' && program_writes_crlf() ? std::string("\r\n")
                                              : std::string(1, c);
  }
  return out;
}

// The same input typed on such a platform: each bare LF becomes CR LF.
std::string with_crlf(const std::string& input) {
  std::string out;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r')) {
      out += '\r';
    }
    out += input[i];
  }
  return out;
}

struct dialogue {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const dialogue& d, std::ostream* os) { *os << d.name; }

enum class line_ends { lf, crlf };

// Each session is typed once with LF and once with CR LF line ends; the
// carriage return is white space to the game, so the dialogue is the same.
class dialogue_test
    : public testing::TestWithParam<std::tuple<dialogue, line_ends>> {};

TEST_P(dialogue_test, writes_exactly_the_expected_bytes_and_exits_0) {
  const auto& [session, typed] = GetParam();
  run_options options;
  options.input =
      typed == line_ends::crlf ? with_crlf(session.input) : session.input;
  run_result result = run_program(options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.output, shown(session.output));
  EXPECT_EQ(result.exit_status, 0);
}

std::string dialogue_name(
    const testing::TestParamInfo<dialogue_test::ParamType>& info) {
  const auto& [session, typed] = info.param;
  return std::string(session.name) + (typed == line_ends::crlf ? "_crlf" : "");
}

INSTANTIATE_TEST_SUITE_P(
    rounds, dialogue_test,
    testing::Combine(
        testing::Values(
            dialogue{"first_round", "500\n42\nn\n", opening + high + won + end},
            dialogue{"hit_at_once", "42\nn\n", opening + won + end},
            dialogue{"out_of_range_guesses", "0\n-5\n5000\n42\nn\n",
                     opening + low + low + high + won + end},
            dialogue{"several_guesses_on_a_line", "0 5000\t-5 42\nn\n",
                     opening + low + high + low + won + end},
            dialogue{"extreme_guesses", "2147483647\n-2147483648\n42\nn\n",
                     opening + high + low + won + end},
            dialogue{"decimal_only", "0042\n+42\nn\n", opening + won + end},
            dialogue{"full_stop_after_a_number_is_the_answer", "42.\n",
                     opening + won + end},
            dialogue{"guess_after_the_answer_on_its_line", "42\ns 468\nn\n",
                     opening + won + end + opening + won + end},
            dialogue{"answer_after_blanks_and_empty_lines",
                     "42\n  \n\n \t s\n468\n\r\n  s\n335\nn",
                     opening + won + end + opening + won + end + opening + won +
                         end},
            dialogue{
                "ten_rounds_with_the_fixed_secrets",
                "42 s 468 s 335 s 501 s 170 s 725 s 479 s 359 s 963 s 465 n",
                [] {
                  std::string out;
                  for (int i = 0; i < 10; ++i) {
                    out += opening + won + end;
                  }
                  return out;
                }()},
            dialogue{
                "crlf_line_ends",
                "500\r\nabc\r\n\r\n42\r\nsi\r\n0 468\r\ns\r\n 335\r\nn\r\n",
                opening + high + prompt + won + end + opening + low + won +
                    end + opening + won + end}),
        testing::Values(line_ends::lf, line_ends::crlf)),
    dialogue_name);

class answer_test : public testing::TestWithParam<std::string> {};

TEST_P(answer_test, anything_but_lower_case_s_ends_the_game) {
  run_options options;
  options.input = "42\n" + GetParam() + "\n468\nn\n";
  run_result result = run_program(options);
  EXPECT_EQ(result.output, shown(opening + won + end));
  EXPECT_EQ(result.exit_status, 0);
}

// Bytes that are not ASCII, or not even UTF-8, are just other answers.
INSTANTIATE_TEST_SUITE_P(declining, answer_test,
                         testing::Values("S", "n", "x", "1", "no",
                                         std::string(1, '\0'), "\xc3\xb1",
                                         "\xf1", "\x80s", "\xff"));

// Reads that yield nothing: the game must neither hang nor loop, and ends
// with the shell's prompt on a fresh line.
INSTANTIATE_TEST_SUITE_P(
    unreadable_input, dialogue_test,
    testing::Combine(
        testing::Values(
            dialogue{"no_input", "", opening + end},
            dialogue{"end_at_a_later_guess", "500\n", opening + high + end},
            dialogue{"end_at_the_answer", "42\n", opening + won + end},
            dialogue{"end_right_after_a_number", "500 42",
                     opening + high + won + end},
            dialogue{"end_right_after_s", "42\ns",
                     opening + won + end + opening + end},
            dialogue{"end_inside_blanks", "500\n  \n ", opening + high + end},
            dialogue{"word_at_a_prompt", "abc\n42\nn\n",
                     opening + prompt + won + end},
            dialogue{"word_after_blanks_at_a_prompt", "  \t abc def\n42\nn\n",
                     opening + prompt + won + end},
            dialogue{"word_after_a_guess", "500 abc\n42\nn\n",
                     opening + high + won + end},
            dialogue{"answer_si", "42\nsi\n468\nn\n",
                     opening + won + end + opening + won + end},
            dialogue{"hexadecimal", "0x1f\n42\nn\n", opening + low + won + end},
            dialogue{"lone_signs_and_dots", "+\n-\n.\n42\nn\n",
                     opening + prompt + prompt + prompt + won + end},
            dialogue{"just_above_32_bits", "2147483648\n42\nn\n",
                     opening + prompt + won + end},
            dialogue{"just_below_32_bits", "500 -2147483649\n42\nn\n",
                     opening + high + won + end},
            dialogue{"word_then_end_of_input", "abc", opening + end},
            dialogue{"word_then_end_after_its_line", "abc\n",
                     opening + prompt + end},
            dialogue{"end_inside_a_number", "50", opening + high + end},
            dialogue{"nul_at_a_prompt", std::string("\0\n42\nn\n", 7),
                     opening + prompt + won + end},
            dialogue{"nul_inside_a_number",
                     std::string("4\0"
                                 "2\n42\nn\n",
                                 9),
                     opening + low + won + end},
            dialogue{"bytes_above_127",
                     "\xff\xfe\n500\xc3\xa9 42\n\xc3\n42\nn\n",
                     opening + prompt + high + prompt + won + end}),
        testing::Values(line_ends::lf, line_ends::crlf)),
    dialogue_name);

// Input far larger than any buffer, with no line end to stop at: the game
// must neither keep it in memory nor stop early. (Its peak memory on these
// is measured by the benchmark.)
TEST(program, survives_huge_unreadable_input) {
  run_options options;
  options.input.assign(200 << 20, 'a');
  run_result letters = run_program(options);
  EXPECT_FALSE(letters.timed_out);
  EXPECT_EQ(letters.output, shown(opening + end));
  EXPECT_EQ(letters.exit_status, 0);

  options.input.assign(100 << 20, '7');
  options.input.insert(0, "500 ");
  run_result digits = run_program(options);
  EXPECT_FALSE(digits.timed_out);
  EXPECT_EQ(digits.output, shown(opening + high + end));
  EXPECT_EQ(digits.exit_status, 0);
}

TEST(program, ignores_its_arguments) {
  run_options options;
  options.input = "500\n42\nn\n";
  options.arguments = {"--help", "-v", "7"};
  run_result result = run_program(options);
  EXPECT_EQ(result.output, shown(opening + high + won + end));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(program, plays_the_same_secrets_in_every_run) {
  run_options options;
  options.input = "500 10 42 s 400 468 s 335 n";
  run_result first = run_program(options);
  run_result second = run_program(options);
  EXPECT_EQ(first.output, shown(opening + high + low + won + end + opening +
                                low + won + end + opening + won + end));
  EXPECT_EQ(first.output, second.output);
}

TEST(program, closed_input_ends_like_empty_input) {
  run_options options;
  options.input_as = input_kind::closed;
  run_result result = run_program(options);
  EXPECT_EQ(result.output, shown(opening + end));
  EXPECT_EQ(result.exit_status, 0);
}

// Lost output must not end as a success, and the game must not wait for a
// player who cannot see it: the input here stays open and silent.
TEST(program, output_that_cannot_be_written_ends_with_status_1) {
  for (output_kind kind : {output_kind::dev_full, output_kind::closed}) {
    run_options options;
    options.input_as = input_kind::held_open;
    options.output_as = kind;
    run_result result = run_program(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A script that waits for each prompt before it answers, and a player at a
// terminal, get every prompt without sending anything more: a missing
// flush fails here on a deadline instead of hanging.
class prompt_test : public testing::TestWithParam<child_session::terminal> {
 protected:
  // A terminal also turns each LF the program writes into CR LF.
  std::string seen(const std::string& text) const {
    if (GetParam() == child_session::terminal::pipes) {
      return shown(text);
    }
    std::string out;
    for (char c : shown(text)) {
      out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
  }
};

TEST_P(prompt_test, each_prompt_arrives_before_the_program_waits) {
  if (GetParam() == child_session::terminal::pty && program_writes_crlf()) {
    GTEST_SKIP() << "a Windows program meets a console, not a terminal; "
                    "an emulator draws it with escape sequences";
  }
  child_session game(GetParam());
  const std::pair<const char*, std::string> exchanges[] = {
      {"500\n", high},
      {"abc\n", prompt},
      {"42\n", won},
      {"si\n", end + opening},
      {"0 2000\n", low + high},
      {"468\n", won},
      {"n\n", end}};
  ASSERT_TRUE(game.expect(seen(opening))) << game.unmatched();
  for (const auto& [typed, answer] : exchanges) {
    game.send(typed);
    ASSERT_TRUE(game.expect(seen(answer)))
        << "after " << typed << "got: " << game.unmatched();
  }
  run_result result = game.wait();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(game.unmatched(), "");
}

INSTANTIATE_TEST_SUITE_P(over, prompt_test,
                         testing::Values(child_session::terminal::pipes,
                                         child_session::terminal::pty),
                         [](const auto& info) {
                           return info.param == child_session::terminal::pipes
                                      ? "pipes"
                                      : "pty";
                         });

TEST(program, a_reader_that_goes_away_ends_the_game) {
  child_session game;
  ASSERT_TRUE(game.expect(shown(opening))) << game.unmatched();
  game.close_output();
  game.send("500\n1\n");
  run_result result = game.wait();
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.signal == SIGPIPE || result.exit_status == 1)
      << "status " << result.exit_status << ", signal " << result.signal;
}

}  // namespace
