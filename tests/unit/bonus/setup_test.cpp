// The bonus game's set-up: the intro screen, the play field with its floor and status area, the
// walls' step, the rounding of reals, and the ends by Esc.
#include <gtest/gtest.h>

#include <string>

#include "bonus_fixture.h"
#include "launcher/launcher.h"

namespace merry {

namespace bonus_test {
namespace {

std::string TextModeRow(const Frame& f, int row) {
  std::string text;
  for (int column = 1; column <= f.columns; ++column) {
    text +=
        static_cast<char>(f.cells[static_cast<size_t>((row - 1) * f.columns + column - 1)].code);
  }
  return text;
}

// Runs the launcher with the command tail and the key script; keeps the first frame of the text
// screen and the first of the play field.
struct LauncherRun {
  explicit LauncherRun(const std::string& tail, const std::string& script) {
    h.keys = ParseKeyScript(script);
    h.untilPeriod = SecondsToPeriods(120);
    h.onFrame = [this](const Frame& f) {
      if (f.mode == 0 && intro.sequence == 0) intro = f;
      if (f.mode == 7 && field.sequence == 0) field = f;
    };
    result = RunHeadless(c, h, [&tail](Console& con) { RunLauncher(con, tail); });
  }
  Console c;
  Headless h;
  Frame intro, field;
  HeadlessResult result;
};

TEST(BonusStartTest, TheStartWordShowsTheIntroThenThePlayFieldAndEscEndsWithStatusZero) {
  LauncherRun run("bonus", "<wait:1><Esc><wait:2><Esc>");
  EXPECT_EQ(run.result.status, 0);
  ASSERT_NE(run.intro.sequence, 0u);
  EXPECT_EQ(run.intro.columns, 80);
  EXPECT_EQ(TextModeRow(run.intro, 1).substr(0, 73),
            "I made this Game for my Kids but i hope you'll get a kick out of it also!");
  EXPECT_EQ(TextModeRow(run.intro, 2).substr(0, 40), "Press the Escape key to end the game... ");
  EXPECT_EQ(TextModeRow(run.intro, 3).substr(0, 17), "Press any key... ");
  // Esc at the intro starts the game like any other key.
  ASSERT_NE(run.field.sequence, 0u);
  EXPECT_EQ(run.field.width, 320);
  EXPECT_EQ(run.field.height, 200);
  EXPECT_EQ(run.field.columns, 40);
  EXPECT_EQ(run.field.palette[0], 1);  // the blue background
  // Every end brings the plain 80 x 25 text screen back.
  EXPECT_EQ(run.c.display.mode, 0);
  EXPECT_EQ(run.c.display.columns, 80);
}

TEST(BonusStartTest, WordsAfterTheStartWordAreNotLookedAt) {
  LauncherRun run("3,BONUS,S", "<wait:1>x<wait:1><Esc>");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_NE(run.field.sequence, 0u);
}

using BonusSetUpTest = BonusGameTest;

TEST_F(BonusSetUpTest, ThePlayFieldHasTheFloorAndTheStatusAreaOnly) {
  EXPECT_EQ(c.display.mode, 7);
  EXPECT_EQ(c.display.palette[0], 1);
  EXPECT_EQ(PixelAt(c, 0, 61, 153), 4);
  EXPECT_EQ(PixelAt(c, 0, 259, 160), 4);
  EXPECT_EQ(PixelAt(c, 0, 60, 153), 0);
  EXPECT_EQ(PixelAt(c, 0, 260, 160), 0);
  EXPECT_EQ(PixelAt(c, 0, 160, 161), 0);
  EXPECT_EQ(Text(2, 1, 13), " SECONDS: 60 ");
  EXPECT_EQ(Text(2, 26, 14), "LIFES LEFT: 6 ");
  EXPECT_EQ(Text(5, 1, 11), " LEVEL: 1  ");
  EXPECT_EQ(Text(8, 1, 17), " TOTAL SCORE: 0  ");
  EXPECT_EQ(Look(2, 2).ink, 15);
  EXPECT_EQ(Look(2, 38).ink, 15);
  // No walls and no ship yet.
  EXPECT_EQ(PixelAt(c, 0, 30, 153), 0);
  EXPECT_EQ(PixelAt(c, 0, 290, 153), 0);
  EXPECT_EQ(Text(13, 1, 40), std::string(40, ' '));
  EXPECT_EQ(s.lives, 6);
  EXPECT_EQ(s.manColumn, 12);
}

TEST_F(BonusSetUpTest, TheFirstPassDrawsTheWallsTheShipAndTheMan) {
  Pass();
  EXPECT_EQ(PixelAt(c, 0, 1, 153), 4);
  EXPECT_EQ(PixelAt(c, 0, 60, 152), 4);  // the walls have stepped once
  EXPECT_EQ(PixelAt(c, 0, 319, 153), 4);
  EXPECT_EQ(PixelAt(c, 0, 260, 152), 4);
  EXPECT_EQ(Look(13, 4).code, 0xB0);
  EXPECT_EQ(Look(13, 5).code, 0xEC);
  EXPECT_EQ(Look(13, 6).code, 0xB0);
  EXPECT_EQ(Look(13, 5).ink, kPlayColour);
  EXPECT_TRUE(ShowsMan(19, 12));
  // The pass prints the score one column to the right of the set-up's place.
  EXPECT_EQ(Text(8, 14, 4), "  0 ");
}

TEST_F(BonusSetUpTest, TheWallsRiseOneRowAStepAndStartAgainBelow130) {
  DrawWalls(c, s, kFloorColour);
  StepWalls(c, s);
  // The walls are left erased for the caller to draw again.
  EXPECT_EQ(PixelAt(c, 0, 60, 153), 0);
  EXPECT_EQ(PixelAt(c, 0, 60, 152), 0);
  std::vector<int> rows{s.leftWallY};
  for (int i = 0; i < 24; ++i) {
    StepWalls(c, s);
    EXPECT_EQ(s.leftWallY, s.rightWallY);
    rows.push_back(s.leftWallY);
  }
  EXPECT_EQ(rows[0], 152);
  EXPECT_EQ(rows[22], 130);
  EXPECT_EQ(rows[23], 153);  // 130 gives 129, which restarts the wall in the same step
  EXPECT_EQ(rows[24], 152);
}

TEST(BonusRoundingTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int rounded;
  } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},     {152.2, 152}, {13.5, 14}, {10.5, 10},
               {-0.5, 0}, {-1.5, -2}, {101.5, 102}, {100.5, 100}, {0.49, 0},  {0.51, 1}};
  for (const auto& one : cases) EXPECT_EQ(RoundHalfEven(one.value), one.rounded) << one.value;
}

}  // namespace
}  // namespace bonus_test

}  // namespace merry
