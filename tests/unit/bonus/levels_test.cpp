// Stages and levels: a direct hit finishes a stage, the third completes the level with
// "You're good!" and the floor flash, each level is faster, and the fifth ends the game.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "bonus_fixture.h"

namespace merry {

namespace bonus_test {
namespace {

class BonusLevelsTest : public BonusGameTest {
 protected:
  // A pass whose bomb hits the ship in the middle.
  void HitPass() {
    s.shipColumn = static_cast<int16_t>(s.manColumn - 1);
    Key(kKeyDown);
    Pass();
    ASSERT_GE(s.stageProgress, 10);
  }
};

TEST_F(BonusLevelsTest, ADirectHitFinishesTheStageInTheNextPass) {
  HitPass();
  EXPECT_EQ(s.stage, 1);
  MarkSound();
  Pass();
  const std::vector<Tone> tones = Tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[1], (Tone{1500, kTick1}));
  EXPECT_EQ(s.stage, 2);
  EXPECT_EQ(s.stageProgress, 0);
  EXPECT_EQ(s.paceTone, 87);
  EXPECT_EQ(s.shipPace, 26);
  EXPECT_EQ(s.shipTone, 150 + 20 + 27);
}

TEST_F(BonusLevelsTest, AStageStepClearsTheStagesCounts) {
  s.driftGain = 40;
  s.stageProgress = 12;
  s.stagePoints = 11;
  s.sideHits = 1;
  StageStep(c, s);
  EXPECT_EQ(s.driftGain, 0);
  EXPECT_EQ(s.stageProgress, 0);
  EXPECT_EQ(s.stagePoints, 0);
  EXPECT_EQ(s.sideHits, 0);
  EXPECT_EQ(s.wallPace, 5);
  EXPECT_EQ(s.level, 1);
}

TEST_F(BonusLevelsTest, EachLevelStartsFasterAndTheFifthEndsTheGame) {
  std::vector<std::tuple<int, int, int>> starts;
  const std::optional<int> status = EndStatus([&] {
    for (int level = 1; level <= kLastLevel; ++level) {
      EXPECT_EQ(s.level, level);
      starts.emplace_back(s.shipPace, s.wallPace, s.paceTone);
      for (int hit = 1; hit <= 3; ++hit) {
        HitPass();
        if (hit == 3) Key("x");  // the key after "You're good!"
        Pass();
      }
    }
  });
  EXPECT_EQ(status, 0);
  const std::vector<std::tuple<int, int, int>> expected{
      {28, 5, 77}, {22, 4, 107}, {16, 3, 137}, {10, 2, 167}, {4, 1, 197}};
  EXPECT_EQ(starts, expected);
  EXPECT_EQ(s.level, 6);
  EXPECT_EQ(c.display.mode, 0);
}

TEST_F(BonusLevelsTest, TheThirdHitCompletesTheLevelAndGivesAFreshField) {
  s.stage = 3;
  s.lives = 2;
  s.driftGain = 30;
  HitPass();
  bool praised = false;
  h.onFrame = [&](const Frame& f) {
    praised = praised || FrameRowText(f, 23).substr(14, 12) == "You're good!";
  };
  Key("x");
  Pass();
  EXPECT_TRUE(praised);
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.stage, 1);
  EXPECT_EQ(s.lives, 5);
  EXPECT_EQ(s.wallPace, 4);
  EXPECT_EQ(s.markRow, 6);
  EXPECT_EQ(s.markColumn, 27);
  EXPECT_EQ(s.shipTone, 150 + 20 + 27 + 30);
  EXPECT_EQ(Text(5, 1, 10), " LEVEL: 2 ");
  EXPECT_EQ(Text(2, 37, 3), " 5 ");
  EXPECT_EQ(Text(23, 1, 38), std::string(38, ' '));
  EXPECT_EQ(Look(5, 28).code, 2);  // the finished level's mark stays
  // The ship starts again from column 1: the flash's bomb leaves it due to step at once.
  EXPECT_EQ(s.shipColumn, 4);
  EXPECT_EQ(Look(13, 5).code, 0xEC);
  EXPECT_GE(s.leftWallY, 152);
}

TEST_F(BonusLevelsTest, EscAtYoureGoodEndsWithTheLevelCountedButNotShown) {
  s.stage = 3;
  HitPass();
  Frame last;
  h.onFrame = [&](const Frame& f) {
    if (f.mode == 7) last = f;
  };
  Key(kKeyEsc);
  EXPECT_EQ(EndStatus([&] { Pass(); }), 0);
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(FrameRowText(last, 5).substr(1, 8), "LEVEL: 1");
  EXPECT_EQ(FrameRowText(last, 23).substr(14, 12), "You're good!");
}

TEST_F(BonusLevelsTest, TheFlashesBombCanHitTheUnseenShip) {
  s.stage = 3;
  HitPass();
  s.shipColumn = static_cast<int16_t>(s.manColumn - 1);
  Key("x");
  Pass();
  EXPECT_EQ(s.score, 20);
  EXPECT_EQ(Look(5, 29).code, 2);  // marked on the finished level's row
  EXPECT_EQ(Look(6, 28).code, ' ');
  EXPECT_EQ(s.lives, 5);
  EXPECT_EQ(s.stageProgress, 0);
}

TEST_F(BonusLevelsTest, InTheLastLevelTheShipGetsNoFasterThanOneStepAPass) {
  s.level = 5;
  s.shipPace = 4;
  s.wallPace = 1;
  s.paceTone = 197;
  s.markRow = 9;
  StageStep(c, s);
  EXPECT_EQ(s.shipPace, 2);
  StageStep(c, s);
  EXPECT_EQ(s.shipPace, 1);
  for (int i = 0; i < 4; ++i) {
    const int before = s.shipColumn;
    Pass();
    EXPECT_EQ(s.shipColumn, before > 36 ? 4 : before + 3);
  }
  Key("x");
  EXPECT_EQ(EndStatus([&] { StageStep(c, s); }), 0);
  EXPECT_EQ(s.level, 6);
}

}  // namespace
}  // namespace bonus_test

}  // namespace merry
