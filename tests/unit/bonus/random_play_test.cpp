// Long games of random keys: the game keeps its state in bounds pass after pass and ends only in
// its own ways (Esc, the answer N, the end of time, the end of the last level), never by a fault.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bonus_fixture.h"

namespace merry {

namespace bonus_test {
namespace {

// Keys at random moments, mostly the game's own, with the letters and Enter that the questions
// take, and an Esc now and then.
std::vector<ScriptedKey> RandomKeys(uint32_t seed, double seconds) {
  std::mt19937 random(seed);
  const std::vector<std::string> keys{kKeyLeft, kKeyRight, kKeyDown,  kKeyUp, "a",
                                      "y",      "n",       kKeyEnter, kKeyEsc};
  std::discrete_distribution<size_t> which({280, 280, 200, 40, 30, 40, 40, 70, 1});
  std::uniform_real_distribution<double> gap(0.02, 0.2);
  std::vector<ScriptedKey> script;
  for (double at = 0.5; at < seconds; at += gap(random)) {
    script.push_back({SecondsToPeriods(at), keys[which(random)]});
  }
  return script;
}

void ExpectInBounds(const BonusState& s, const Console& c, int pass) {
  SCOPED_TRACE("after pass " + std::to_string(pass));
  ASSERT_EQ(c.display.mode, 7);
  ASSERT_GE(s.manColumn, kFloorFirstColumn);
  ASSERT_LE(s.manColumn, kFloorLastColumn);
  ASSERT_EQ((s.shipColumn - 1) % 3, 0);
  ASSERT_GE(s.shipColumn, 1);
  ASSERT_LE(s.shipColumn, 37);
  ASSERT_EQ(s.leftWallY, s.rightWallY);
  ASSERT_GE(s.leftWallY, 130);
  ASSERT_LE(s.leftWallY, 153);
  ASSERT_GE(s.lives, 0);
  ASSERT_GE(s.sideHits, 0);
  ASSERT_LE(s.sideHits, 4);
  ASSERT_GE(s.stage, 1);
  ASSERT_LE(s.stage, 3);
  ASSERT_GE(s.level, 1);
  ASSERT_LE(s.level, kLastLevel);
  ASSERT_GE(s.secondsLeft, 0.0f);
  ASSERT_LE(s.secondsLeft, 60.0f);
  ASSERT_GE(s.countdownPasses, 1);
  ASSERT_LE(s.countdownPasses, 21);
  ASSERT_GE(s.shipPace, 1);
  ASSERT_GE(s.leftTone, 37);
  ASSERT_GE(s.rightTone, 37);
  ASSERT_EQ(s.crashFrame, 0);
  ASSERT_EQ(c.trap.errorNumber, 0);
}

// How a game ended, told from what it left behind.
enum class End { kEsc, kAnswerN, kTimesUp, kLastLevel, kStillPlaying };

End HowItEnded(const BonusState& s, int status) {
  if (status == kStoppedStatus) return End::kStillPlaying;
  if (s.secondsLeft <= 0.0f) return End::kTimesUp;
  if (s.level > kLastLevel) return End::kLastLevel;
  if (s.lives == 0) return End::kAnswerN;
  return End::kEsc;
}

class RandomPlayTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomPlayTest, RandomKeysEndTheGameOnlyInItsOwnWays) {
  constexpr double kRunSeconds = 900;
  constexpr int kPassesWanted = 5000;
  int totalPasses = 0;
  int ends[5] = {};
  for (uint32_t game = 0; totalPasses < kPassesWanted; ++game) {
    const uint32_t seed = GetParam() * 1000 + game;
    Console c;
    Headless h;
    h.keys = RandomKeys(seed, kRunSeconds);
    h.untilPeriod = SecondsToPeriods(kRunSeconds);
    h.timeOfDayStart = 3600.0 * 9 + seed;
    BonusState s;
    int passes = 0;
    bool inBounds = true;
    const HeadlessResult result = RunHeadless(c, h, [&](Console& con) {
      BonusSetUp(con, s);
      while (inBounds) {
        BonusPass(con, s);
        ++passes;
        ExpectInBounds(s, con, passes);
        inBounds = !::testing::Test::HasFatalFailure();
      }
    });
    ASSERT_TRUE(inBounds) << "game " << seed;
    // Every end of the game is a normal one; a game still going when its time is up is fine too.
    ASSERT_TRUE(result.status == 0 || result.status == kStoppedStatus)
        << "game " << seed << " ended with status " << result.status;
    if (result.status == 0) {
      EXPECT_EQ(c.display.mode, 0);
    }
    ++ends[static_cast<int>(HowItEnded(s, result.status))];
    totalPasses += passes;
  }
  std::printf(
      "seed %u: %d passes; ends: Esc %d, answer N %d, time up %d, last level %d, "
      "still playing %d\n",
      GetParam(), totalPasses, ends[0], ends[1], ends[2], ends[3], ends[4]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlayTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace bonus_test

}  // namespace merry
