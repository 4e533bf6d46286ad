// The bomb: it climbs the man's column to the ship's row while the walls move on, then scores a
// direct hit on the ship's middle cell or a side hit on an end cell; the ship jumps on after it.
#include "bonus/bonus_game.h"
#include "console/console.h"

namespace merry {

namespace {

// The bomb at one row for a moment.
void BombFrame(Console& c, const BonusState& s, int row) {
  PrintAt(c, row, s.manColumn, s.bombPicture, true);
  BombDelay(c);
  PrintAt(c, row, s.manColumn, s.blankCell);
}

void PrintScore(Console& c, const BonusState& s) {
  SetColour(c, kLabelColour);
  PrintAt(c, 8, 2, "TOTAL SCORE:");
  WriteNumber(c, s.score, true);
}

void PrintLives(Console& c, const BonusState& s) {
  SetColour(c, kLabelColour);
  SetTextPosition(c, 2, 37);
  WriteNumber(c, s.lives, true);
}

void DirectHit(Console& c, BonusState& s) {
  PlayTone(c, s.paceTone, 0.5);
  s.shipTone += 20;
  s.score += 10;
  s.stagePoints += 10;
  s.lives += 1;
  s.stageProgress = static_cast<int16_t>(s.sideHits + s.stagePoints);
  for (int pitchHz = 400; pitchHz >= 210; pitchHz -= 10) PlayTone(c, pitchHz, 0.5);
  PrintScore(c, s);
  PrintLives(c, s);
  s.markColumn += 1;
  SetColour(c, kMarkColour);
  PrintAt(c, s.markRow, s.markColumn, "\x02");
  SetColour(c, kLabelColour);
}

}  // namespace

void BombDelay(Console& c) {
  // Long enough for the frame with the bomb to reach the screen; the tones queued before it
  // keep sounding meanwhile, so the pause hardly lengthens the run.
  PauseForPeriods(c, kBombDelayPeriods);
}

void BombRun(Console& c, BonusState& s) {
  RoutineScope scope(c, "BombRun");
  const int m = s.manColumn;
  PlayTone(c, 1000, 0.7);
  PlayTone(c, s.paceTone, 0.5);
  PrintAt(c, kManRow, m, s.manPicture);
  BombFrame(c, s, 18);
  PlayTone(c, 1100, 0.7);
  PlayTone(c, s.paceTone, 0.5);
  StepWalls(c, s);
  DrawWalls(c, s, kFloorColour);
  BombFrame(c, s, 17);
  PlayTone(c, 1200, 0.7);
  BombFrame(c, s, 16);
  PlayTone(c, s.paceTone, 0.5);
  BombFrame(c, s, 15);
  PlayTone(c, s.paceTone, 0.5);
  StepWalls(c, s);
  DrawWalls(c, s, kFloorColour);
  PlayTone(c, s.paceTone, 0.5);
  BombFrame(c, s, 14);
  PlayTone(c, s.paceTone, 0.5);
  // The bomb reaches the ship's row over whatever the ship shows there.
  PrintAt(c, kShipRow, m, s.bombPicture, true);
  BombDelay(c);

  if (s.shipColumn + 1 == m) DirectHit(c, s);
  PrintAt(c, kShipRow, m, s.blankCell);
  if (s.shipColumn == m) ScoreSideHit(c, s);
  if (s.shipColumn + 2 == m) ScoreSideHit(c, s);

  PrintAt(c, kShipRow, s.shipColumn, s.shipEraser);
  if (s.shipColumn > 36) s.shipColumn = 1;
  s.shipColumn += 3;
  s.shipPasses = 0;
  PlayTone(c, s.shipTone, 0.4);
  PlayTone(c, s.paceTone, 0.5);
  PrintAt(c, kManRow, m, s.manPicture, true);
}

void ScoreSideHit(Console& c, BonusState& s) {
  PlayTone(c, s.paceTone, 0.5);
  PlayTone(c, 1000, 0.3);
  PlayTone(c, 1000, 0.5);
  s.shipTone += 5;
  s.sideHits += 1;
  s.score += 1;
  s.stagePoints += 1;
  PrintScore(c, s);
  if (s.sideHits == 5) {
    s.lives += 1;
    s.sideHits = 0;
    PrintLives(c, s);
  }
}

}  // namespace merry
