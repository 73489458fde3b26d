#include "dialogue_table.h"

#include <gtest/gtest.h>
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
  std::vector<dialogue> cases = read_dialogue_table().cases;
  ASSERT_FALSE(cases.empty());
  std::set<std::string> names;
  for (const dialogue& d : cases) {
    EXPECT_TRUE(names.insert(d.name).second) << "two cases named " << d.name;
    std::uint32_t fresh_generator = 1;
    EXPECT_EQ(run_model(d.input, fresh_generator).output, d.output) << d.name;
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

}  // namespace
