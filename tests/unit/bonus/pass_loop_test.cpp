// The pass loop: its tones and pace, the countdown every 21 passes with the man's drift, the key
// read and the arrows, the walls' and the ship's turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bonus_fixture.h"

namespace merry {

namespace bonus_test {
namespace {

using PassLoopTest = BonusGameTest;

TEST_F(PassLoopTest, TheFirstPassPlaysThePaceTheWallsAndTheShip) {
  Pass();
  const std::vector<Tone> expected{{77, kTick05},  {200, kTick05}, {300, kTick05},
                                   {900, kTick05}, {500, kTick05}, {150, kTick04}};
  EXPECT_EQ(Tones(), expected);
}

TEST_F(PassLoopTest, ThePaceComesFromTheTonesAloneWithoutGaps) {
  const uint64_t start = c.speaker.clockPeriods;
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 10) Key(kKeyDown);  // the bomb's pauses fall within the tones queued ahead
    Pass();
  }
  Drain();
  uint64_t sounded = 0;
  uint64_t expectedStart = start;
  for (size_t i = soundMark; i < c.speaker.log.size(); ++i) {
    const SoundLogEntry& item = c.speaker.log[i];
    EXPECT_EQ(item.startPeriod, expectedStart) << "item " << i - soundMark;
    expectedStart = item.startPeriod + item.lengthPeriods;
    sounded += item.lengthPeriods;
  }
  EXPECT_EQ(c.speaker.clockPeriods - start, sounded);
}

TEST_F(PassLoopTest, TheCountdownStepsEvery21PassesAndASecondGoesEverySecondStep) {
  Passes(21);
  EXPECT_EQ(CountTones(1500), 0);
  EXPECT_EQ(s.countdownPasses, 21);
  Pass();  // pass 22: the first countdown step
  EXPECT_EQ(s.countdownPhase, 1);
  EXPECT_EQ(s.secondsLeft, 60.0f);
  EXPECT_EQ(Text(2, 10, 3), " 60");
  EXPECT_EQ(s.countdownPasses, 1);
  MarkSound();
  Passes(20);
  EXPECT_EQ(s.secondsLeft, 60.0f);
  Pass();  // pass 43: the second step takes a second
  EXPECT_EQ(s.secondsLeft, 59.0f);
  EXPECT_EQ(s.countdownPhase, 0);
  EXPECT_EQ(Text(2, 1, 13), " SECONDS: 59 ");
  const std::vector<Tone> tones = Tones();
  // The pass: its pace, the second's tone, then the wall step's two tones.
  ASSERT_GE(tones.size(), 4u);
  const std::vector<Tone> last(tones.end() - 4, tones.end());
  const std::vector<Tone> expected{{77, kTick05}, {1500, kTick05}, {200, kTick05}, {300, kTick05}};
  EXPECT_EQ(last, expected);
}

struct DriftCase {
  int driftGain;
  int from;
  double random;
  int to;
  int gainAfter;  // after the countdown step's half and the wall step that follows
};

class DriftTest : public BonusGameTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(DriftTest, TheDriftMovesTheManByTheRoundedGain) {
  const DriftCase& d = GetParam();
  s.driftGain = static_cast<int16_t>(d.driftGain);
  s.manColumn = static_cast<int16_t>(d.from);
  s.countdownPasses = 21;
  NextRandom(d.random);
  Pass();
  EXPECT_EQ(s.manColumn, d.to);
  EXPECT_TRUE(ShowsMan(19, d.to));
  EXPECT_EQ(s.driftGain, d.gainAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, DriftTest,
    ::testing::Values(DriftCase{0, 12, 0.75, 13, 2}, DriftCase{0, 12, 0.25, 11, 2},
                      DriftCase{0, 12, 0.5, 12, 2},       // exactly one half: no drift
                      DriftCase{100, 12, 0.75, 14, 102},  // 13.5 rounds to 14
                      DriftCase{100, 12, 0.25, 10, 102},  // 10.5 rounds to 10
                      DriftCase{98, 12, 0.75, 13, 100}, DriftCase{102, 12, 0.75, 14, 104},
                      DriftCase{300, 20, 0.75, 22, 302},  // 22.5 rounds to 22
                      DriftCase{300, 20, 0.25, 18, 302},
                      DriftCase{7, 12, 0.75, 13, 10}));  // an odd gain: 7.5 gives 8, 9.5 gives 10

TEST_F(PassLoopTest, KeysRestWhileTheManStandsInColumn31OrRightOfIt) {
  for (const int column : {30, 31, 32, 33}) {
    s.manColumn = static_cast<int16_t>(column);
    Pass();
    EXPECT_EQ(s.keysEnabled, column <= 30) << column;
  }
  s.manColumn = 31;
  Pass();
  Key(kKeyLeft);
  Key(kKeyLeft);
  // The drift takes him back to column 30: this pass still reads nothing.
  s.countdownPasses = 21;
  NextRandom(0.25);
  Pass();
  EXPECT_EQ(s.manColumn, 30);
  EXPECT_EQ(KeysWaiting(), 2u);
  EXPECT_TRUE(s.keysEnabled);
  Pass();
  EXPECT_EQ(s.manColumn, 29);
  EXPECT_EQ(KeysWaiting(), 1u);
  Pass();
  EXPECT_EQ(s.manColumn, 28);
  EXPECT_EQ(KeysWaiting(), 0u);
}

TEST_F(PassLoopTest, ArrowsStepTheManAndPlayTheirMovingPitches) {
  Pass();
  MarkSound();
  Key(kKeyLeft);
  Pass();
  EXPECT_EQ(s.manColumn, 11);
  EXPECT_TRUE(ShowsMan(19, 11));
  EXPECT_EQ(Look(19, 12).code, ' ');
  EXPECT_EQ(s.leftTone, 998);
  EXPECT_EQ(s.rightTone, 1108);
  std::vector<Tone> tones = Tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[1], (Tone{998, kTick05}));
  MarkSound();
  Key(kKeyRight);
  Key(kKeyRight);
  Passes(2);
  EXPECT_EQ(s.manColumn, 13);
  tones = Tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[1], (Tone{1110, kTick05}));
  EXPECT_EQ(s.rightTone, 1112);
}

TEST_F(PassLoopTest, TheStepPitchesStayWithinWhatTheSpeakerPlays) {
  s.leftTone = 38;
  s.rightTone = 148;
  for (int i = 0; i < 3; ++i) {
    Key(kKeyLeft);
    s.manColumn = 20;
    EXPECT_FALSE(EndStatus([&] { Pass(); })) << "left step " << i;
  }
  EXPECT_EQ(s.leftTone, 37);
  EXPECT_EQ(s.rightTone, 142);
  EXPECT_EQ(CountTones(37), 3);
  s.rightTone = 32765;
  for (int i = 0; i < 2; ++i) {
    Key(kKeyRight);
    s.manColumn = 20;
    EXPECT_FALSE(EndStatus([&] { Pass(); })) << "right step " << i;
  }
  EXPECT_EQ(s.rightTone, 32767);
}

TEST_F(PassLoopTest, OtherKeysAreTakenAndDoNothing) {
  Pass();
  MarkSound();
  for (const std::string& key : {kKeyUp, std::string("a"), kKeyEnter, std::string(" ")}) {
    Key(key);
    Pass();
    EXPECT_EQ(KeysWaiting(), 0u);
    EXPECT_EQ(s.manColumn, 12);
    EXPECT_TRUE(s.acceptNextKey);
  }
  for (const Tone& t : Tones()) EXPECT_NE(t.pitchHz, 1000) << "no bomb";
  EXPECT_EQ(CountTones(77), 4);
}

TEST_F(PassLoopTest, TheKeyReadAfterABombIsThrownAway) {
  Key(kKeyDown);
  Key(kKeyLeft);  // already waiting when the pass after the bomb reads
  Pass();
  EXPECT_FALSE(s.acceptNextKey);
  Pass();
  EXPECT_EQ(KeysWaiting(), 0u);
  EXPECT_EQ(s.manColumn, 12);
  EXPECT_TRUE(s.acceptNextKey);
  Key(kKeyLeft);
  Pass();
  EXPECT_EQ(s.manColumn, 11);
}

TEST_F(PassLoopTest, NothingIsLostWhenNoKeyWaitsAfterABomb) {
  Key(kKeyDown);
  Pass();
  Pass();
  Key(kKeyLeft);
  Pass();
  EXPECT_EQ(s.manColumn, 11);
}

TEST_F(PassLoopTest, AFinishedStageIsSteppedBeforeTheLostLivesAreAskedAbout) {
  s.stageProgress = 10;
  s.lives = 0;
  Keys("y\r");
  Pass();
  const std::vector<Tone> tones = Tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[0], (Tone{77, kTick05}));
  EXPECT_EQ(tones[1], (Tone{1500, kTick1}));
  EXPECT_EQ(s.paceTone, 87);
  EXPECT_EQ(s.stage, 1);  // the stage step's 2, then the new game's 1
  EXPECT_EQ(s.lives, 5);
}

class WallPaceTest : public BonusGameTest,
                     public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WallPaceTest, TheWallsStepAsOftenAsTheirPaceAllowsIn21Passes) {
  s.wallPace = static_cast<int16_t>(GetParam().first);
  Passes(21);
  EXPECT_EQ(CountTones(200), GetParam().second);
  EXPECT_EQ(CountTones(300), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Paces, WallPaceTest,
                         ::testing::Values(std::pair{5, 5}, std::pair{4, 6}, std::pair{3, 7},
                                           std::pair{2, 11}, std::pair{1, 21}));

TEST_F(PassLoopTest, TheShipVisitsEveryThirdColumnFrom4To37) {
  s.shipPace = 1;
  std::vector<int> columns;
  for (int i = 0; i < 13; ++i) {
    Pass();
    columns.push_back(s.shipColumn);
    EXPECT_EQ(Look(13, s.shipColumn + 1).code, 0xEC);
  }
  const std::vector<int> expected{4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 4};
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(Text(13, 37, 3), "   ");  // the ship's old place is erased
}

TEST_F(PassLoopTest, TheShipMovesTwiceInAPassWithABomb) {
  Pass();  // the ship steps to 4
  s.shipPasses = 5;
  s.manColumn = 20;
  Key(kKeyDown);
  Pass();
  EXPECT_EQ(s.shipColumn, 10);
  EXPECT_EQ(s.shipPasses, 1);
}

}  // namespace
}  // namespace bonus_test

namespace bonus_test {
namespace {

// A pad's buttons in the game: the directions steer, A drops a bomb as the down arrow does, B
// and Back end the game as Esc does; Start (Enter) and the others do nothing in a pass.
TEST_F(PassLoopTest, APadSteersBombsAndEndsTheGame) {
  const auto pad = [&](PadButton button) { PushKey(c.keyboard, {PadKeyText(button), button}); };
  pad(PadButton::kLeft);
  Pass();
  EXPECT_EQ(s.manColumn, 11);
  pad(PadButton::kRight);
  Pass();
  EXPECT_EQ(s.manColumn, 12);
  for (const PadButton quiet : {PadButton::kStart, PadButton::kX, PadButton::kY}) {
    MarkSound();
    pad(quiet);
    Pass();
    EXPECT_EQ(s.manColumn, 12);
    EXPECT_TRUE(s.acceptNextKey);
    for (const Tone& t : Tones()) EXPECT_NE(t.pitchHz, 1000) << "no bomb";
  }
  MarkSound();
  pad(PadButton::kA);
  Pass();
  EXPECT_FALSE(s.acceptNextKey) << "A dropped a bomb";
  Pass();
  for (const PadButton end : {PadButton::kB, PadButton::kBack}) {
    pad(end);
    EXPECT_EQ(EndStatus([&] { Pass(); }), 0);
  }
}

}  // namespace
}  // namespace bonus_test

}  // namespace merry
