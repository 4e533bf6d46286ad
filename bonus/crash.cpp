// The ways a game is lost: the man's fall off the floor (the error trap's handler), the end of
// the lives with its play-again question, the end of time, and the flashing floor they share.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bonus/bonus_game.h"
#include "console/console.h"

namespace merry {

namespace {

// Anything but a crash code is a fault of the game: the screen is cleared and the program ends,
// and the fault is not passed off as a normal end.
[[noreturn]] void EndOnUnexpectedError(Console& c, int number) {
  const char* where = c.trap.routines.empty() ? "" : c.trap.routines.back();
  ClearScreen(c);
  const std::string_view message = ErrorMessage(number);
  std::fprintf(stderr, "%.*s%s%s (error %d)\n", static_cast<int>(message.size()), message.data(),
               *where != '\0' ? " in " : "", where, number);
  // The host's usual end (sound off, display back), with the status of a failure.
  try {
    EndProgram(c);
  } catch (const ProgramEnd&) {
    throw ProgramEnd{kUnexpectedErrorStatus};
  }
}

}  // namespace

void CrashHandler(Console& c, BonusState& s) {
  const int code = ErrorNumber(c);
  int x = 0, d = 0, restartColumn = 0;
  if (code == kLeftCrashError) {
    x = 8, d = 1, restartColumn = 15;
  } else if (code == kRightCrashError) {
    x = 34, d = -1, restartColumn = 12;
  } else {
    EndOnUnexpectedError(c, code);
  }
  s.manColumn = static_cast<int16_t>(x);
  PrintAt(c, kManRow, x, s.blankCell);
  s.crashTone = 1800.0f;
  // The man tumbles down beside the floor's edge, frame by frame, to a falling tone.
  while (s.crashFrame < 20) {
    PlayTone(c, RoundToField(s.crashTone), 0.2);
    const struct { int row, column; } falls[] = {{19, x + d}, {20, x}, {21, x}};
    for (const auto& at : falls) {
      PrintAt(c, at.row, at.column, s.manPicture, true);
      PrintAt(c, at.row, at.column, s.blankCell, true);
    }
    PrintAt(c, 22, x + d, s.manPicture, true);
    PrintAt(c, 23, x + 3 * d, s.manPicture, true);
    PrintAt(c, 22, x + d, s.blankCell, true);
    PrintAt(c, 23, x + 3 * d, s.blankCell, true);
    s.crashTone -= 20.0f;
    ++s.crashFrame;
  }
  PlayTone(c, 800, 1.0);
  s.crashFrame = 0;
  s.manColumn = static_cast<int16_t>(restartColumn);
  s.lives -= 1;
  s.shipTone += 5;
  SetTextPosition(c, 2, 37);
  WriteNumber(c, s.lives, true);
  // The pass goes on at the step after the one that raised the code.
  ContinueAfterError(c);
}

void GameOver(Console& c, BonusState& s) {
  RoutineScope scope(c, "GameOver");
  s.lives = 0;
  HideKeyLabels(c);
  SetColour(c, kLabelColour);
  PrintAt(c, 2, 26, "LIFES LEFT:");
  WriteNumber(c, s.lives, true);
  SetColour(c, kLabelColour);
  SetTextPosition(c, kMessageRow, 6);
  const std::string answer = PromptLine(c, "You Loose!, play again, y/n");
  if (UpperCaseLetters(answer) == "N") EndBonusGame(c);

  PrintAt(c, 5, 27, "     ", true);
  PrintAt(c, 6, 27, "     ", true);
  DrawWalls(c, s, kEraseColour);
  PrintAt(c, kShipRow, s.shipColumn, s.shipEraser);
  PrintAt(c, kMessageRow, 1, std::string(37, ' '), true);

  s.leftWallY = kWallBaseY;
  s.rightWallY = kWallBaseY;
  s.manColumn = 12;
  s.score = 0;
  s.stagePoints = 0;
  s.lives = 5;
  s.shipColumn = 1;
  s.shipTone = 300;
  s.driftGain = 0;
  s.stage = 1;
  s.stageProgress = 0;
  s.sideHits = 0;
  s.secondsLeft = 60.0f;
  // The new game goes on at the level reached, with its pace, and starts its countdown, its ship
  // and its row of marks afresh.
  s.countdownPasses = 0;
  s.countdownPhase = 0;
  s.shipPasses = 0;
  s.keysEnabled = true;
  s.acceptNextKey = true;
  PrintAt(c, s.markRow, 27, "     ", true);
  s.markColumn = 27;

  SetColour(c, kLabelColour);
  SetTextPosition(c, 5, 21);
  WriteFormatted(c, "[#]", s.stage, true);
}

void TimesUp(Console& c, BonusState& s) {
  RoutineScope scope(c, "TimesUp");
  PrintAt(c, kMessageRow, 12, "Times Up! You Lose!");
  FlashFloor(c, s, 780, 650);
  WaitKey(c);
  // Whatever the key. Ending the program brings the host's text mode back.
  ClearScreen(c);
  EndProgram(c);
}

void FlashFloor(Console& c, BonusState& s, int topPitchHz, int span) {
  RoutineScope scope(c, "FlashFloor");
  int k = 1;
  for (int v = span; v >= -span; v -= 4) {
    PlayTone(c, topPitchHz - std::abs(v), 0.3);
    ++k;
    if (k == 15) k = 1;
    FillBox(c, kFloorLeft, kFloorTop, kFloorRight, kFloorBottom, k);
  }
  BombRun(c, s);
  FillBox(c, kFloorLeft, kFloorTop, kFloorRight, kFloorBottom, kFloorColour);
}

}  // namespace merry
