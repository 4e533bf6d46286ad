// The bonus game: its state record, its pictures and the routines of its set-up, pass loop,
// bomb run, crashes and levels. Every routine works on the one BonusState of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merry {

struct Console;

// The game's own error codes: the man has left the floor on the left or on the right.
inline constexpr int kLeftCrashError = 251;
inline constexpr int kRightCrashError = 252;
// Exit status when an error that is not a crash ends the game.
inline constexpr int kUnexpectedErrorStatus = 255;

// Play-field geometry: floor box, wall end points, the rows of the man, the ship and messages.
inline constexpr int kFloorLeft = 61, kFloorTop = 153, kFloorRight = 259, kFloorBottom = 160;
inline constexpr int kWallBaseY = 153;  // the walls' outer ends, and their inner ends at rest
inline constexpr int kWallTopY = 130;   // an inner end above this restarts at kWallBaseY
inline constexpr int kManRow = 19;
inline constexpr int kShipRow = 13;
inline constexpr int kMessageRow = 23;
inline constexpr int kFloorFirstColumn = 9;  // the man stands on columns 9 to 33
inline constexpr int kFloorLastColumn = 33;
inline constexpr int kGridColumns = 40;

// Colours of the play field.
inline constexpr int kLabelColour = 15, kBackgroundColour = 1, kManColour = 3, kPlayColour = 10;
inline constexpr int kMarkColour = 5, kFloorColour = 4, kEraseColour = 0;

inline constexpr int kLastLevel = 5;

// The data list the set-up reads the ship's pictures from, in this order.
inline constexpr std::string_view kShipData[] = {"\xB0\xEC\xB0", "   "};

// One record for the whole run. The initialisers are the start values of a game; integer
// fields are 16-bit as the game keeps them.
struct BonusState {
  int16_t leftWallY = 153;
  int16_t rightWallY = 153;
  int16_t manColumn = 12;
  int16_t countdownPasses = 0;
  int16_t score = 0;
  int16_t stagePoints = 0;
  int16_t lives = 6;
  int16_t shipColumn = 1;
  int16_t shipTone = 150;  // Hz
  int16_t shipPace = 28;   // passes
  bool keysEnabled = true;
  int16_t markColumn = 27;
  int16_t stage = 1;
  int16_t stageProgress = 0;
  int16_t sideHits = 0;
  float secondsLeft = 60.0f;
  bool acceptNextKey = true;
  int16_t level = 1;
  int16_t markRow = 5;
  int16_t wallPace = 5;      // passes
  int16_t paceTone = 77;     // Hz
  int16_t rightTone = 1110;  // Hz
  int16_t leftTone = 1000;   // Hz
  int16_t driftGain = 0;
  int16_t countdownPhase = 0;
  int16_t shipPasses = 0;
  float crashTone = 0.0f;  // Hz
  int16_t crashFrame = 0;

  // The pictures, built by the set-up.
  std::string manPicture;
  std::string blankCell;
  std::string bombPicture;
  std::string shipPicture;
  std::string shipEraser;
};

// A real stored into an integer field of the game: rounded as the machine rounds
// (RoundHalfEven).
int16_t RoundToField(double value);

// Set-up and shared routines.
[[noreturn]] void RunBonusGame(Console& c);
void BonusSetUp(Console& c, BonusState& s);  // the set-up of RunBonusGame, up to the first pass
void BuildPictures(BonusState& s);
void DrawWalls(Console& c, const BonusState& s, int colour);
void StepWalls(Console& c, BonusState& s);
[[noreturn]] void EndBonusGame(Console& c);
// Prints `text` at a cell of the grid, with or without a line end.
void PrintAt(Console& c, int row, int column, std::string_view text, bool endLine = false);

// The pass loop.
void BonusPass(Console& c, BonusState& s);

// Bombs and scoring.
void BombRun(Console& c, BonusState& s);
void ScoreSideHit(Console& c, BonusState& s);
void BombDelay(Console& c);
inline constexpr uint64_t kBombDelayPeriods = 10;

// Crashes, the end of lives and of time.
void CrashHandler(Console& c, BonusState& s);
void GameOver(Console& c, BonusState& s);
[[noreturn]] void TimesUp(Console& c, BonusState& s);
void FlashFloor(Console& c, BonusState& s, int topPitchHz, int span);

// Stages and levels.
void StageStep(Console& c, BonusState& s);
void LevelComplete(Console& c, BonusState& s);

}  // namespace merry
