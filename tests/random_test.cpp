#include "random/random.h"

#include <gtest/gtest.h>
#include <algorithm>

// The generator cannot be reset, so this test needs a process of its own
// (CTest runs each test separately); it must stay first in this file for a
// plain run of the whole binary.
TEST(next_random, starts_every_run_with_the_same_draws) {
  const int draws[] = {41,    18467, 6334,  26500, 19169,
                       15724, 11478, 29358, 26962, 24464};
  const int secrets[] = {42, 468, 335, 501, 170, 725, 479, 359, 963, 465};
  for (int i = 0; i < 10; ++i) {
    int draw = next_random();
    EXPECT_EQ(draw, draws[i]) << "draw " << i + 1;
    EXPECT_EQ(draw % 1000 + 1, secrets[i]) << "draw " << i + 1;
  }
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
