// The bonus game's set-up: the intro text screen, the play field and its status area, the
// pictures, the error trap; and the routines the other steps share (walls, the normal end).
#include <cmath>

#include "bonus/bonus_game.h"
#include "console/console.h"

namespace merry {

namespace {

constexpr std::string_view kIntroLines[] = {
    "I made this Game for my Kids but i hope you'll get a kick out of it also!",
    "Press the Escape key to end the game...",
    "Press any key...",
};

}  // namespace

int16_t RoundToField(double value) {
  return static_cast<int16_t>(RoundHalfEven(value));
}

void PrintAt(Console& c, int row, int column, std::string_view text, bool endLine) {
  SetTextPosition(c, row, column);
  WriteText(c, text, endLine);
}

void BuildPictures(BonusState& s) {
  s.manPicture = std::string(1, '\x02');
  s.blankCell = " ";
  s.bombPicture = std::string(1, '\x0F');
  // Read from the data list in its order: the ship, then its eraser.
  size_t next = 0;
  s.shipPicture = kShipData[next++];
  s.shipEraser = kShipData[next++];
}

void BonusSetUp(Console& c, BonusState& s) {
  RoutineScope scope(c, "RunBonusGame");
  SeedRandom(c, static_cast<double>(SecondsSinceMidnight(c)));
  s = BonusState{};
  BuildPictures(s);

  SelectMode(c, 0, 0, 0);
  SetTextGrid(c, 80, 25);
  ClearScreen(c);
  for (const std::string_view line : kIntroLines) WriteText(c, line, true);
  WaitKey(c);  // any key starts the game, Esc too

  ClearScreen(c);
  SelectMode(c, 9, 0, 0);
  SetTextGrid(c, kGridColumns, 25);
  HideKeyLabels(c);
  SetColour(c, kLabelColour, kBackgroundColour);
  FillBox(c, kFloorLeft, kFloorTop, kFloorRight, kFloorBottom, kFloorColour);

  // From here on the crash codes and every other error reach the crash handler.
  InstallErrorTrap(c, [&s](Console& con) { CrashHandler(con, s); });

  PrintAt(c, 2, 2, "SECONDS:");
  WriteNumber(c, s.secondsLeft, true);
  PrintAt(c, 2, 26, "LIFES LEFT:", true);
  SetTextPosition(c, 2, 37);
  WriteNumber(c, s.lives, true);
  PrintAt(c, 5, 2, "LEVEL:");
  WriteNumber(c, s.level, false);
  PrintAt(c, 8, 2, "TOTAL SCORE:");
  WriteNumber(c, s.score, false);
}

void RunBonusGame(Console& c) {
  BonusState s;
  BonusSetUp(c, s);
  for (;;) BonusPass(c, s);
}

void DrawWalls(Console& c, const BonusState& s, int colour) {
  DrawLine(c, 1, kWallBaseY, 60, s.leftWallY, colour);
  DrawLine(c, 260, s.rightWallY, 319, kWallBaseY, colour);
}

void StepWalls(Console& c, BonusState& s) {
  DrawWalls(c, s, kEraseColour);
  s.rightWallY = RoundToField(static_cast<float>(s.rightWallY) - 0.8f);
  s.leftWallY = RoundToField(static_cast<float>(s.leftWallY) - 0.8f);
  if (s.leftWallY < kWallTopY) {
    s.leftWallY = kWallBaseY;
    DrawLine(c, 1, kWallBaseY, 60, kWallBaseY, kEraseColour);
  }
  if (s.rightWallY < kWallTopY) {
    s.rightWallY = kWallBaseY;
    DrawLine(c, 260, kWallBaseY, 319, kWallBaseY, kEraseColour);
  }
}

void EndBonusGame(Console& c) {
  ClearScreen(c);
  SelectMode(c, 0, 0, 0);
  SetTextGrid(c, 80, 25);
  EndProgram(c);
}

}  // namespace merry
