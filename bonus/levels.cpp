// Stages and levels: every direct hit finishes a stage and makes the game faster; the third
// stage of a level ends it with "You're good!", and the fifth level ends the game.
#include <algorithm>
#include <string>

#include "bonus/bonus_game.h"
#include "console/console.h"

namespace merry {

void StageStep(Console& c, BonusState& s) {
  RoutineScope scope(c, "StageStep");
  PlayTone(c, 1500, 1.0);
  s.paceTone += 10;
  // From a pace of 1 the ship moves on every pass; it cannot go faster than that.
  s.shipPace = static_cast<int16_t>(std::max(1, s.shipPace - 2));
  s.stage += 1;
  s.driftGain = 0;
  s.stageProgress = 0;
  s.stagePoints = 0;
  s.sideHits = 0;
  s.shipTone += 27;
  if (s.stage > 3) {
    s.stage = 3;
    LevelComplete(c, s);
  }
}

void LevelComplete(Console& c, BonusState& s) {
  RoutineScope scope(c, "LevelComplete");
  s.wallPace -= 1;
  s.level += 1;
  DrawWalls(c, s, kFloorColour);
  PrintAt(c, kShipRow, s.shipColumn, s.shipEraser);
  SetColour(c, kLabelColour);
  PrintAt(c, kMessageRow, 15, "You're good!");
  FlashFloor(c, s, 780, 650);
  if (WaitKey(c) == kKeyEsc) EndBonusGame(c);
  DrawWalls(c, s, kEraseColour);
  PrintAt(c, 5, 2, "LEVEL:");
  WriteNumber(c, s.level, true);
  PrintAt(c, kMessageRow, 1, std::string(38, ' '));

  s.driftGain = 0;
  s.stage = 1;
  s.stageProgress = 0;
  s.lives = 5;
  s.stagePoints = 0;
  s.sideHits = 0;
  s.shipColumn = 1;
  s.shipTone += 30;
  s.markRow += 1;
  s.markColumn = 27;
  s.leftWallY = kWallBaseY;
  s.rightWallY = kWallBaseY;

  SetColour(c, kLabelColour);
  SetTextPosition(c, 2, 37);
  WriteNumber(c, s.lives, true);
  if (s.level > kLastLevel) EndBonusGame(c);
}

}  // namespace merry
