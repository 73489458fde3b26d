#include "dialogue_table.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

#include "dialogue_model.h"

namespace {

// The table and the model are written apart, from the same rules: each
// case's expected bytes must be what the model says a fresh run writes.
TEST(dialogue_table, every_case_is_what_the_model_says) {
  const dialogue_table table = read_dialogue_table();
  ASSERT_FALSE(table.cases.empty());
  std::set<std::string> names;
  for (const dialogue& d : table.cases) {
    EXPECT_TRUE(names.insert(d.name).second) << "two cases named " << d.name;
    std::uint32_t fresh_generator = 1;
    const std::string modelled = run_model(d.input, fresh_generator).output;
    EXPECT_EQ(modelled, d.output)
        << d.name << ": the model writes other than the table.\n"
        << texts_note(table, d.output, modelled);
  }
}

TEST(dialogue_table, a_text_named_twice_is_an_error_on_its_line) {
  const std::string path = testing::TempDir() + "dialogues_twice.txt";
  std::ofstream(path) << "# two of a name\ntext a \"x\"\n\ntext a \"y\"\n";
  try {
    read_dialogue_table(path);
    ADD_FAILURE() << "read a table with two texts named a";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), path + ":4: a second text named a");
  }
  std::remove(path.c_str());
}

// A failure's note names the texts that came out otherwise, and the
// command that lists where they stand; line ends as a Windows program or a
// terminal writes them are the same text.
TEST(dialogue_table, a_failure_names_the_texts_written_otherwise) {
  const dialogue_table table = read_dialogue_table();
  const std::string& opening = table.texts.at("opening");
  const std::string& low = table.texts.at("low");
  const std::string& high = table.texts.at("high");
  struct note_case {
    std::string written;
    std::vector<std::string> named;  // in the table's order of names
    std::string command;
  };
  const note_case cases[] = {
      {opening + high + low, {}, "text-places NAME`"},
      {opening + high + high,
       {"high\" of tests/dialogues.txt is written 2 "
        "times, where 1 are",
        "low\" of tests/dialogues.txt is written 0 "
        "times, where 1 are"},
       "text-places high low`"},
      {opening + "? El valor es bajo.\n? ",
       {"high\" of tests/dialogues.txt is written 0 times, where 1",
        "low\" of tests/dialogues.txt is written 0 times, where 1"},
       "text-places high low`"},
  };
  for (const note_case& c : cases) {
    std::string crlf;
    for (char ch : c.written) {
      crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    for (const std::string& written : {c.written, crlf}) {
      const std::string note = texts_note(table, opening + high + low, written);
      std::size_t at = 0;
      for (const std::string& named : c.named) {
        at = note.find("The text \"" + named, at);
        EXPECT_NE(at, std::string::npos) << named << " in:\n" << note;
      }
      EXPECT_EQ(note.find("The text \"opening"), std::string::npos) << note;
      EXPECT_NE(note.find("src/game/texts.h"), std::string::npos) << note;
      EXPECT_NE(note.find("model/dialogue_model.cpp"), std::string::npos);
      EXPECT_NE(note.find("`python3 tools/" + c.command), std::string::npos)
          << note;
    }
  }
}

TEST(dialogue_model, takes_only_the_answer_when_the_player_declines) {
  std::uint32_t generator = 1;
  model_run run = run_model("42\nno more\n", generator);
  EXPECT_TRUE(run.declined);
  EXPECT_EQ(run.consumed, 4U);
  // The generator carries on: 468 is the second secret, a hit at once.
  run = run_model("468\n", generator);
  EXPECT_FALSE(run.declined);
  EXPECT_NE(run.output.find("EXCELENTE"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("alto"), std::string::npos) << run.output;
}

// The fuzzer types a session a word at a time and asks the model which
// round it has reached: fed any case in pieces, the model must count the
// rounds it counts when it reads the whole input at once. The last inputs
// end a guess with the answer's s, a byte that both ends one item and
// begins the next.
TEST(dialogue_model, a_session_typed_in_pieces_counts_the_same_rounds) {
  std::vector<std::string> inputs = {"42s468\nn\n", "42 s 468s335s501\nn"};
  for (const dialogue& d : read_dialogue_table().cases) {
    inputs.push_back(d.input);
  }
  for (const std::string& input : inputs) {
    std::uint32_t fresh_generator = 1;
    const int rounds = run_model(input, fresh_generator).rounds;
    const std::size_t whole = std::max<std::size_t>(input.size(), 1);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, whole}) {
      model_session session(1);
      for (std::size_t at = 0; at < input.size(); at += piece) {
        session.type(std::string_view(input).substr(at, piece));
      }
      EXPECT_EQ(session.rounds(), rounds)
          << '"' << input << "\", in pieces of " << piece;
    }
  }
}

}  // namespace
