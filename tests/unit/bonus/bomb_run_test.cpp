// The bomb run: the climb with its tones and frames, the scoring of direct and side hits, the
// marks, the extra lives, and the ship's jump after every bomb.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bonus_fixture.h"

namespace merry {

namespace bonus_test {
namespace {

using BombRunTest = BonusGameTest;

// The tones of every bomb up to the test against the ship, with the pace tone of 77 Hz.
const std::vector<Tone> kClimb{{1000, kTick07}, {77, kTick05},   {1100, kTick07},
                               {77, kTick05},   {1200, kTick07}, {77, kTick05},
                               {77, kTick05},   {77, kTick05},   {77, kTick05}};

std::vector<Tone> Concat(std::vector<Tone> a, const std::vector<Tone>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct HitCase {
  int bombColumn;
  int score;
  int lives;
  int stagePoints;
  int stageProgress;
  int sideHits;
  bool marked;
};

class ScoringTest : public BonusGameTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ScoringTest, TheShipAtColumn10IsHitInItsThreeCells) {
  const HitCase& hit = GetParam();
  s.shipColumn = 10;
  s.manColumn = static_cast<int16_t>(hit.bombColumn);
  BombRun(c, s);
  EXPECT_EQ(s.score, hit.score);
  EXPECT_EQ(s.lives, hit.lives);
  EXPECT_EQ(s.stagePoints, hit.stagePoints);
  EXPECT_EQ(s.stageProgress, hit.stageProgress);
  EXPECT_EQ(s.sideHits, hit.sideHits);
  EXPECT_EQ(Look(5, 28).code == 2 && Look(5, 28).ink == kMarkColour, hit.marked);
  EXPECT_EQ(s.markColumn, hit.marked ? 28 : 27);
  if (hit.score > 0) {
    const std::string line = "TOTAL SCORE: " + std::to_string(hit.score) + " ";
    EXPECT_EQ(Text(8, 2, line.size()), line);
  }
  // Hit or miss, the ship jumps on and the man stands where he was.
  EXPECT_EQ(s.shipColumn, 13);
  EXPECT_EQ(s.shipPasses, 0);
  EXPECT_EQ(s.manColumn, hit.bombColumn);
  EXPECT_EQ(Look(19, hit.bombColumn).code, 2);  // drawn again in the colour of the moment
  EXPECT_EQ(Text(13, 10, 3), "   ");
}

INSTANTIATE_TEST_SUITE_P(BombColumns, ScoringTest,
                         ::testing::Values(HitCase{9, 0, 6, 0, 0, 0, false},
                                           HitCase{10, 1, 6, 1, 0, 1, false},
                                           HitCase{11, 10, 7, 10, 10, 0, true},
                                           HitCase{12, 1, 6, 1, 0, 1, false},
                                           HitCase{13, 0, 6, 0, 0, 0, false}));

TEST_F(BombRunTest, AMissPlaysTheClimbAndTheShipsJump) {
  s.shipColumn = 10;
  s.manColumn = 20;
  BombRun(c, s);
  EXPECT_EQ(Tones(), Concat(kClimb, {{150, kTick04}, {77, kTick05}}));
}

TEST_F(BombRunTest, ADirectHitPlaysTheFallingSweep) {
  s.shipColumn = 10;
  s.manColumn = 11;
  BombRun(c, s);
  std::vector<Tone> hit{{77, kTick05}};
  for (int pitchHz = 400; pitchHz >= 210; pitchHz -= 10) hit.push_back({pitchHz, kTick05});
  hit.push_back({170, kTick04});  // the ship's tone, raised by the hit
  hit.push_back({77, kTick05});
  EXPECT_EQ(Tones(), Concat(kClimb, hit));
  EXPECT_EQ(Text(2, 37, 3), " 7 ");
}

TEST_F(BombRunTest, ASideHitPlaysItsThreeTones) {
  s.shipColumn = 10;
  s.manColumn = 12;
  BombRun(c, s);
  EXPECT_EQ(
      Tones(),
      Concat(kClimb,
             {{77, kTick05}, {1000, kTick03}, {1000, kTick05}, {155, kTick04}, {77, kTick05}}));
}

TEST_F(BombRunTest, TheBombIsSeenClimbingTheMansColumn) {
  s.manColumn = 20;
  std::set<int> rowsSeen;
  h.onFrame = [&](const Frame& f) {
    for (int row = 13; row <= 18; ++row) {
      if (LookAt(f, row, 20).code == 15) rowsSeen.insert(row);
    }
  };
  BombRun(c, s);
  EXPECT_EQ(rowsSeen, (std::set<int>{13, 14, 15, 16, 17, 18}));
  for (int row = 13; row <= 18; ++row) EXPECT_EQ(Look(row, 20).code, ' ') << row;
}

TEST_F(BombRunTest, TheWallsStepTwiceAndTheCountdownAndDriftStandStill) {
  s.manColumn = 20;
  s.countdownPasses = 7;
  s.driftGain = 40;
  BombRun(c, s);
  EXPECT_EQ(s.leftWallY, 151);
  EXPECT_EQ(s.rightWallY, 151);
  EXPECT_EQ(PixelAt(c, 0, 60, 151), kFloorColour);
  EXPECT_EQ(s.countdownPasses, 7);
  EXPECT_EQ(s.driftGain, 40);
  EXPECT_EQ(s.manColumn, 20);
}

TEST_F(BombRunTest, AShipAtColumn37JumpsTo4) {
  s.shipColumn = 37;
  s.manColumn = 20;
  BombRun(c, s);
  EXPECT_EQ(s.shipColumn, 4);
}

TEST_F(BombRunTest, EveryFifthSideHitGivesALife) {
  s.shipColumn = 10;
  s.manColumn = 10;
  s.sideHits = 3;
  PrintAt(c, 2, 37, "   ");
  BombRun(c, s);
  EXPECT_EQ(s.sideHits, 4);
  EXPECT_EQ(s.lives, 6);
  EXPECT_EQ(Text(2, 37, 3), "   ");  // the lives line is printed only with a new life
  s.shipColumn = 10;
  BombRun(c, s);
  EXPECT_EQ(s.sideHits, 0);
  EXPECT_EQ(s.lives, 7);
  EXPECT_EQ(Text(2, 37, 3), " 7 ");
  EXPECT_EQ(Look(2, 38).ink, kLabelColour);
  EXPECT_EQ(s.stageProgress, 0);  // side hits alone never finish a stage
}

TEST_F(BombRunTest, ADirectHitCountsTheSideHitsIntoTheStageProgress) {
  s.shipColumn = 10;
  s.manColumn = 11;
  s.sideHits = 3;
  s.stagePoints = 3;
  BombRun(c, s);
  EXPECT_EQ(s.stagePoints, 13);
  EXPECT_EQ(s.stageProgress, 16);
}

TEST_F(BombRunTest, TheMarksOfALevelGoOnItsRowOneAfterTheOther) {
  s.markRow = 7;
  for (int hit = 0; hit < 2; ++hit) {
    s.shipColumn = 10;
    s.manColumn = 11;
    BombRun(c, s);
  }
  EXPECT_EQ(Look(7, 28).code, 2);
  EXPECT_EQ(Look(7, 29).code, 2);
  EXPECT_EQ(Look(7, 30).code, ' ');
  EXPECT_EQ(c.display.textColour, kLabelColour);
}

}  // namespace
}  // namespace bonus_test

}  // namespace merry
