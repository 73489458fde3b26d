// The program as players and scripts meet it: whole sessions fed to the
// built executable, with the exact bytes it writes and how it ends.

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <tuple>

#include "child_process.h"
#include "dialogue_table.h"

// A failed case names itself rather than dumping its bytes.
void PrintTo(const dialogue& d, std::ostream* os) { *os << d.name; }

namespace {

const dialogue_table table = read_dialogue_table();
const std::string& opening = table.texts.at("opening");
const std::string& prompt = table.texts.at("prompt");
const std::string& low = table.texts.at("low");
const std::string& high = table.texts.at("high");
const std::string& won = table.texts.at("won");
const std::string& end = table.texts.at("end");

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

enum class line_ends { lf, crlf };

// Each session is typed once as written and once with CR LF line ends; the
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
  EXPECT_EQ(result.output, shown(session.output))
      << texts_note(table, session.output, result.output);
  EXPECT_EQ(result.exit_status, 0);
}

std::string dialogue_name(
    const testing::TestParamInfo<dialogue_test::ParamType>& info) {
  const auto& [session, typed] = info.param;
  return session.name + (typed == line_ends::crlf ? "_crlf" : "");
}

INSTANTIATE_TEST_SUITE_P(table, dialogue_test,
                         testing::Combine(testing::ValuesIn(table.cases),
                                          testing::Values(line_ends::lf,
                                                          line_ends::crlf)),
                         dialogue_name);

// Input far larger than any buffer, with no line end to stop at: the game
// must neither keep it in memory nor stop early. (Its peak memory on these
// is measured by the benchmark.)
TEST(program, survives_huge_unreadable_input) {
  run_options options;
  options.input.assign(200 << 20, 'a');
  run_result letters = run_program(options);
  EXPECT_FALSE(letters.timed_out);
  EXPECT_EQ(letters.output, shown(opening + end))
      << texts_note(table, opening + end, letters.output);
  EXPECT_EQ(letters.exit_status, 0);

  options.input.assign(100 << 20, '7');
  options.input.insert(0, "500 ");
  run_result digits = run_program(options);
  EXPECT_FALSE(digits.timed_out);
  EXPECT_EQ(digits.output, shown(opening + high + end))
      << texts_note(table, opening + high + end, digits.output);
  EXPECT_EQ(digits.exit_status, 0);
}

TEST(program, ignores_its_arguments) {
  run_options options;
  options.input = "500\n42\nn\n";
  options.arguments = {"--help", "-v", "7"};
  run_result result = run_program(options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.output, shown(opening + high + won + end))
      << texts_note(table, opening + high + won + end, result.output);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(program, plays_the_same_secrets_in_every_run) {
  run_options options;
  options.input = "500 10 42 s 400 468 s 335 n";
  run_result first = run_program(options);
  ASSERT_FALSE(first.timed_out);
  run_result second = run_program(options);
  ASSERT_FALSE(second.timed_out);
  const std::string expected = opening + high + low + won + end + opening +
                               low + won + end + opening + won + end;
  EXPECT_EQ(first.output, shown(expected))
      << texts_note(table, expected, first.output);
  EXPECT_EQ(first.output, second.output);
}

// Input that cannot be read has not ended: the game stops as at the end
// of input, but must not report a success.
TEST(program, input_that_cannot_be_read_ends_with_status_1) {
  for (input_kind kind : {input_kind::closed, input_kind::folder}) {
    run_options options;
    options.input_as = kind;
    run_result result = run_program(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, shown(opening + end))
        << texts_note(table, opening + end, result.output);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A read that finds nothing after all (EAGAIN, as another reader of the
// same pipe may cause) is a reason to wait again, not the end of input.
TEST(program, a_read_that_finds_nothing_is_not_the_end) {
  if (std::getenv("ADIVINA_UNDER_TEST") != nullptr ||
      std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs strace, able to trace the program itself";
  }
  run_options options;
  options.input = "500\n42\nn\n";
  // Only reads of the program's standard input fail, the first two. (A
  // leak checker cannot work under a tracer: a sanitizer build's is off.)
  options.run_under = {
      "sh", "-c",
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
      "exec strace -f -o /dev/null -P \"$(readlink /proc/self/fd/0)\""
      " -e trace=read -e inject=read:error=EAGAIN:when=1..2 \"$@\"",
      "sh"};
  run_result result = run_program(options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.output, shown(opening + high + won + end))
      << texts_note(table, opening + high + won + end, result.output);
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

// A disk that fills up part-way through the opening, the input open and
// silent: the game must end with status 1, having written what fitted.
TEST(program, output_that_fills_up_ends_with_status_1) {
  run_options options;
  options.input_as = input_kind::held_open;
  options.output_as = output_kind::filling_up;
  const std::string fits = shown(opening.substr(0, opening.rfind('\n') + 1));
  options.room = fits.size();
  run_result result = run_program(options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, fits);
}

// What a terminal shows of text the program writes: it also turns each LF
// into CR LF.
std::string on_terminal(const std::string& text) {
  std::string out;
  for (char c : shown(text)) {
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return out;
}

std::string seen_over(transport over, const std::string& text) {
  return over == transport::pty || over == transport::other_pty
             ? on_terminal(text)
             : shown(text);
}

std::string name_of(transport over) {
  switch (over) {
    case transport::pipes:
      return "pipes";
    case transport::socket:
      return "socket";
    case transport::pty:
      return "pty";
    case transport::other_pty:
      return "other_pty";
  }
  return "";
}

std::string transport_name(const testing::TestParamInfo<transport>& info) {
  return name_of(info.param);
}

// A Windows program meets a console, not a terminal: an emulator draws it
// with escape sequences. Nor does it take a socket as its console.
bool runs_over(transport over) {
  return over == transport::pipes || !program_writes_crlf();
}

// A script that waits for each prompt before it answers, and a player at a
// terminal, get every prompt without sending anything more: a missing
// flush fails here on a deadline instead of hanging.
class prompt_test : public testing::TestWithParam<transport> {
 protected:
  std::string seen(const std::string& text) const {
    return seen_over(GetParam(), text);
  }
};

TEST_P(prompt_test, each_prompt_arrives_before_the_program_waits) {
  if (!runs_over(GetParam())) {
    GTEST_SKIP() << "a Windows program meets a console";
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
    ASSERT_TRUE(game.send(typed));
    ASSERT_TRUE(game.expect(seen(answer)))
        << "after " << typed << "got: " << game.unmatched() << "\n"
        << texts_note(table, answer, game.unmatched());
  }
  run_result result = game.wait();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(game.unmatched(), "");
}

INSTANTIATE_TEST_SUITE_P(over, prompt_test,
                         testing::Values(transport::pipes, transport::socket,
                                         transport::pty),
                         transport_name);

// Output on a descriptor that another program left non-blocking, read
// late: far more than any pipe, socket or terminal buffer holds, so writes
// are refused until the reader catches up. Every byte must arrive.
class nonblocking_test : public testing::TestWithParam<transport> {};

TEST_P(nonblocking_test, a_slow_reader_gets_every_byte) {
  if (!runs_over(GetParam())) {
    GTEST_SKIP() << "a Windows program meets a console";
  }
  run_options options;
  options.over = GetParam();
  options.nonblocking = true;
  options.reader_starts_after = std::chrono::milliseconds(300);
  std::string expected = opening;
  for (int i = 0; i < 100000; ++i) {
    options.input += "1\n";
    expected += low;
  }
  options.input += "42\nn\n";
  expected += won + end;
  run_result result = run_program(options);
  ASSERT_FALSE(result.timed_out);
  // Not EXPECT_EQ: a difference would print megabytes.
  const std::string want = seen_over(GetParam(), expected);
  EXPECT_TRUE(result.output == want)
      << result.output.size() << " bytes instead of " << want.size() << ".\n"
      << texts_note(table, want, result.output);
  EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(over, nonblocking_test,
                         testing::Values(transport::pipes, transport::socket,
                                         transport::pty),
                         transport_name);

// At a terminal, Ctrl-D hands over what stands on the line, and a second
// one, on the empty line, ends the input. The game must take that end as
// final, as C's stdio does, and not wait for a third.
TEST(program, one_end_of_input_at_a_terminal_is_enough) {
  if (program_writes_crlf()) {
    GTEST_SKIP() << "a Windows program meets a console, not a terminal";
  }
  child_session game(transport::pty);
  ASSERT_TRUE(game.expect(on_terminal(opening))) << game.unmatched();
  ASSERT_TRUE(game.send("50\x04\x04"));
  ASSERT_TRUE(game.expect(on_terminal(high + end))) << game.unmatched();
  run_result result = game.wait();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 0);
}

// Under the system's defaults a lost reader ends the game at once, while
// it waits for a guess with its input open and silent, by the signal the
// system sends for it: SIGPIPE for a closed pipe or socket, SIGHUP for a
// hang-up of the terminal it was started from. A terminal it was only
// handed sends no signal, and the game exits 1. A Windows program has no
// such signals; it exits 1, learning of the lost reader at its next write.
TEST(program, a_reader_that_goes_away_ends_the_game) {
  struct ending {
    transport over;
    int by_signal;
    int exit_status;
  };
  const ending endings[] = {{transport::pipes, SIGPIPE, -1},
                            {transport::socket, SIGPIPE, -1},
                            {transport::pty, SIGHUP, -1},
                            {transport::other_pty, 0, 1}};
  for (const auto& [over, by_signal, exit_status] : endings) {
    if (!runs_over(over)) {
      continue;
    }
    child_session game(over);
    ASSERT_TRUE(game.expect(seen_over(over, opening))) << game.unmatched();
    game.close_output();
    if (program_writes_crlf()) {
      game.send("500\n1\n");  // it may have ended, and stopped reading
    }
    run_result result = game.wait();
    EXPECT_FALSE(result.timed_out) << name_of(over);
    EXPECT_EQ(result.signal, program_writes_crlf() ? 0 : by_signal)
        << name_of(over);
    EXPECT_EQ(result.exit_status, program_writes_crlf() ? 1 : exit_status)
        << name_of(over);
  }
}

// Started with SIGPIPE and SIGHUP ignored, the game learns of a lost
// reader only from its own writes or its wait. It has shown the whole
// opening and waits for a guess, with its input open and silent: it must
// not wait on for a player who can no longer see it. A closed pipe, a
// hung-up terminal, and a socket closed while the input is a pipe of its
// own, which only the output can tell.
TEST(program, a_reader_that_goes_away_ends_the_wait_when_signals_are_ignored) {
  if (program_writes_crlf()) {
    GTEST_SKIP() << "a Windows program has no SIGPIPE to ignore, and learns "
                    "of a lost reader from its next write";
  }
  const std::pair<transport, input_kind> setups[] = {
      {transport::pipes, input_kind::bytes},
      {transport::pty, input_kind::bytes},
      {transport::other_pty, input_kind::bytes},
      {transport::socket, input_kind::held_open}};
  for (const auto& [over, input_as] : setups) {
    child_session game(over, signals::ignored, input_as);
    ASSERT_TRUE(game.expect(seen_over(over, opening))) << game.unmatched();
    game.close_output();
    run_result result = game.wait();
    EXPECT_FALSE(result.timed_out) << name_of(over);
    EXPECT_EQ(result.exit_status, 1) << name_of(over);
    EXPECT_EQ(result.signal, 0) << name_of(over);
  }
}

// Each test has one deadline for all its waits: its clock starts with it.
class test_clock : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { start_test_clock(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new test_clock);
  return RUN_ALL_TESTS();
}
