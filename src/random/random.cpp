#include "random/random.h"

#include <cstdint>

namespace {

// One state for the whole run; it starts at 1 so that the secrets are the
// same on every machine and at every time of day.
std::uint32_t random_state = 1;

}  // namespace

int next_random() {
  // Unsigned arithmetic wraps modulo 2^32, which is the step we want.
  random_state = random_state * 214013U + 2531011U;
  // Bits 16 to 30: the low bits of this generator repeat quickly and bit 31
  // would make the draw wider than 15 bits.
  return static_cast<int>((random_state >> 16U) & 0x7FFFU);
}
