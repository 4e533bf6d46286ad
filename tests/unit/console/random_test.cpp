// The random generator: the 24-bit state, its step and its seed, worked out by hand.
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

TEST(RandomNumber, StepsTheStateFromItsStartValue) {
  Console c;
  // 0x50000 x 0xFD43FD + 0xC39EC3 = 0x4F254B49EC3: the low 24 bits are 0xB49EC3.
  EXPECT_FLOAT_EQ(RandomNumber(c), static_cast<float>(0xB49EC3) / 16777216.0f);
  EXPECT_EQ(c.randomState, 0xB49EC3u);
  // 0xB49EC3 x 0xFD43FD + 0xC39EC3 = 0xB2B0DF888E7A.
  EXPECT_FLOAT_EQ(RandomNumber(c), static_cast<float>(0x888E7A) / 16777216.0f);
  EXPECT_EQ(c.randomState, 0x888E7Au);
}

TEST(RandomNumber, StaysBelowOne) {
  Console c;
  c.randomState = 0xFFFFFF;
  for (int k = 0; k < 1000; ++k) {
    const float r = RandomNumber(c);
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

struct SeedCase {
  double seed;
  uint32_t stateBefore;
  uint32_t stateAfter;
};

void PrintTo(const SeedCase& s, std::ostream* out) {
  *out << s.seed;
}

class SeedRandomTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedRandomTest, PutsTheHighWordsExclusiveOrIntoBits8To23) {
  Console c;
  c.randomState = GetParam().stateBefore;
  SeedRandom(c, GetParam().seed);
  EXPECT_EQ(c.randomState, GetParam().stateAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, SeedRandomTest,
    ::testing::Values(
        // 1.0 is 3FF0 0000 0000 0000: 3FF0 xor 0000.
        SeedCase{1.0, 0x50000, 0x3FF000},
        // 12345.67 is 40C8 1CD5 C28F 5C29: 40C8 xor 1CD5 = 5C1D; the low byte C3 stays.
        SeedCase{12345.67, 0xB49EC3, 0x5C1DC3},
        // -0.5 is BFE0 0000 0000 0000.
        SeedCase{-0.5, 0x00007F, 0xBFE07F}));

TEST(RandomNumber, GoesOnFromTheSeededState) {
  Console c;
  RandomNumber(c);
  SeedRandom(c, 12345.67);  // state 0x5C1DC3
  // 0x5C1DC3 x 0xFD43FD + 0xC39EC3 = 0x5B21E14E117A.
  EXPECT_FLOAT_EQ(RandomNumber(c), static_cast<float>(0x4E117A) / 16777216.0f);
}

TEST(SecondsSinceMidnight, IsTheHostsTimeOfDay) {
  Console c;
  Headless h;
  h.timeOfDayStart = 13 * 3600.0 + 25 * 60.0 + 7.5;
  AttachHeadless(c, h);
  EXPECT_FLOAT_EQ(SecondsSinceMidnight(c), 48307.5f);
}

}  // namespace

}  // namespace merry
