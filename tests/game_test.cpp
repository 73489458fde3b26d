/*
 * Checks check_guess by pointing std::cout at a string while it runs, then comparing its result
 * and the exact bytes it wrote with each row of a list of cases. The expected hints come from the
 * dialogue table, which is read once, before the tests run.
 */
#include "game/game.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>

#include "dialogue_table.h"

namespace {

// The hints as the dialogue table spells them.
const dialogue_table table = read_dialogue_table();
// These refer into table, so they must stay below it: objects in one file are initialised from top
// to bottom.
const std::string& low = table.texts.at("low");
const std::string& high = table.texts.at("high");

struct guess_case {
  std::int32_t guess;
  std::int32_t secret;
  bool hit;
  std::string written;
};

class check_guess_test : public testing::TestWithParam<guess_case> {};

TEST_P(check_guess_test, writes_one_hint_on_a_miss_and_nothing_on_a_hit) {
  const guess_case& c = GetParam();
  std::ostringstream captured;
  // The stream's own buffer must be back before captured goes out of scope, or std::cout would
  // keep pointing at a destroyed buffer.
  std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
  bool hit = check_guess(c.guess, c.secret);
  std::cout.rdbuf(saved);
  EXPECT_EQ(hit, c.hit);
  EXPECT_EQ(captured.str(), c.written)
      << texts_note(table, c.written, captured.str());
}

// The ends of the type catch a comparison made by subtraction: lowest - 1 does not fit in 32 bits.
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(around_the_secret, check_guess_test,
                         testing::Values(guess_case{42, 42, true, ""},
                                         guess_case{41, 42, false, low},
                                         guess_case{43, 42, false, high},
                                         guess_case{0, 1, false, low},
                                         guess_case{1001, 1000, false, high},
                                         guess_case{lowest, 1, false, low},
                                         guess_case{highest, 1000, false, high},
                                         guess_case{lowest, lowest, true, ""},
                                         guess_case{highest, highest, true,
                                                    ""}));

}  // namespace
