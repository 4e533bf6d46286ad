// The time of day and the random generator: a 24-bit linear congruential state, seeded from the
// two high words of a double.
#include <bit>
#include <cstdint>

#include "console/console.h"
#include "console/held_console.h"

namespace merry {

namespace {

constexpr uint32_t kRandomMultiplier = 0xFD43FD;
constexpr uint32_t kRandomIncrement = 0xC39EC3;
constexpr uint32_t kRandomMask = 0xFFFFFF;  // the state has 24 bits

}  // namespace

float SecondsSinceMidnight(Console& c) {
  const PlatformCallbacks& platform = AttachedPlatform(c);
  return static_cast<float>(platform.timeOfDaySeconds(platform.context));
}

void SeedRandom(Console& c, double seed) {
  const auto bits = std::bit_cast<uint64_t>(seed);
  const auto high = static_cast<uint32_t>(bits >> 48);
  const auto next = static_cast<uint32_t>((bits >> 32) & 0xFFFF);
  c.randomState = (c.randomState & 0xFF) | ((high ^ next) << 8);
}

float RandomNumber(Console& c) {
  c.randomState = (c.randomState * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<float>(c.randomState) / 16777216.0f;
}

}  // namespace merry
