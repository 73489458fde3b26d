#include "random/random.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The first draws of a run, checked in a process that has made no draw
// before: the generator cannot be reset, and the other tests here draw
// from it in whatever order, repeat or shuffle they run.
void check_first_draws() {
  const int draws[] = {41,    18467, 6334,  26500, 19169,
                       15724, 11478, 29358, 26962, 24464};
  const int secrets[] = {42, 468, 335, 501, 170, 725, 479, 359, 963, 465};
  bool same = true;
  for (int i = 0; i < 10; ++i) {
    int draw = next_random();
    if (draw != draws[i] || draw % 1000 + 1 != secrets[i]) {
      std::fprintf(stderr, "draw %d is %d, not %d\n", i + 1, draw, draws[i]);
      same = false;
    }
  }
  std::exit(same ? 0 : 1);
}

TEST(next_random, starts_every_run_with_the_same_draws) {
  // A fresh run of this program for the check, not a copy of this process
  // as it stands.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_first_draws(), testing::ExitedWithCode(0), "");
}

// The state's top bit must never reach the draw, and the whole 15-bit
// range must be reachable; a full period of 2^32 steps would take too long,
// so this walks a million of them.
TEST(next_random, draws_stay_within_15_bits) {
  int lowest = 32767;
  int highest = 0;
  for (int i = 0; i < 1000000; ++i) {
    int draw = next_random();
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
    lowest = std::min(lowest, draw);
    highest = std::max(highest, draw);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
}
