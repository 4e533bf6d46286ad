// One pass of the bonus game's loop: the pacing tone, stage and lives checks, the countdown and
// the man's drift, one key, the crash tests, the walls and the ship. The tones set its pace.
#include <algorithm>

#include "bonus/bonus_game.h"
#include "console/console.h"

namespace merry {

namespace {

constexpr int kLowestPitchHz = 37;  // the speaker refuses anything lower
constexpr int kHighestPitchHz = 32767;

// The step pitches move with every arrow key; they are held where the speaker still takes them.
int16_t StepPitch(int16_t pitchHz, int deltaHz) {
  return static_cast<int16_t>(std::clamp(pitchHz + deltaHz, kLowestPitchHz, kHighestPitchHz));
}

// The man can be carried far off the floor by a large drift; he is kept on the text grid, where
// he can still be drawn, and the crash tests take him off the floor as before.
void MoveMan(BonusState& s, int column) {
  s.manColumn = static_cast<int16_t>(std::clamp(column, 1, kGridColumns));
}

void CountdownStep(Console& c, BonusState& s) {
  const float r = RandomNumber(c);
  const int sign = (r > 0.5f) - (r < 0.5f);
  const float drift = static_cast<float>(sign) * (static_cast<float>(s.driftGain) / 200.0f + 1.0f);
  MoveMan(s, RoundToField(static_cast<float>(s.manColumn) + drift));

  ++s.countdownPhase;
  if (s.countdownPhase == 2) {
    s.secondsLeft -= 1.0f;
    s.countdownPhase = 0;
    PlayTone(c, 1500, 0.5);
  }
  SetTextPosition(c, 2, 10);
  WriteFormatted(c, "###", s.secondsLeft, true);
  if (s.secondsLeft <= 0.0f) TimesUp(c, s);
  s.driftGain = RoundToField(static_cast<float>(s.driftGain) + 0.5f);
  s.countdownPasses = 0;
}

void ShipStep(Console& c, BonusState& s) {
  PlayTone(c, 900, 0.5);
  PrintAt(c, kShipRow, s.shipColumn, s.shipEraser);
  if (s.shipColumn > 36) s.shipColumn = 1;
  s.shipColumn += 3;
  s.shipPasses = 0;
  PlayTone(c, 500, 0.5);
  PlayTone(c, s.shipTone, 0.4);
}

// A pad's A drops a bomb as the down arrow does; every other key as its text.
std::string PassKeyText(const TypedKey& key) {
  return key.pad == PadButton::kA ? kKeyDown : key.text;
}

}  // namespace

void BonusPass(Console& c, BonusState& s) {
  RoutineScope scope(c, "BonusPass");
  PlayTone(c, s.paceTone, 0.5);
  if (s.stageProgress >= 10) StageStep(c, s);
  if (s.lives == 0) GameOver(c, s);
  SetTextPosition(c, 8, 15);
  WriteNumber(c, s.score, true);
  PrintAt(c, kManRow, s.manColumn, s.blankCell);

  if (s.countdownPasses > 20) CountdownStep(c, s);

  std::string passKey;
  if (s.keysEnabled) {
    passKey = PassKeyText(ReadTypedKey(c));
    if (!s.acceptNextKey) passKey.clear();
    s.acceptNextKey = true;
  }
  if (s.keysEnabled && passKey == kKeyLeft) {
    s.rightTone = StepPitch(s.rightTone, -2);
    s.leftTone = StepPitch(s.leftTone, -2);
    PlayTone(c, s.leftTone, 0.5);
    MoveMan(s, s.manColumn - 1);
  }
  if (s.keysEnabled && passKey == kKeyRight) {
    s.rightTone = StepPitch(s.rightTone, 2);
    s.leftTone = StepPitch(s.leftTone, 2);
    PlayTone(c, s.rightTone, 0.5);
    MoveMan(s, s.manColumn + 1);
  }
  if (passKey == kKeyDown) {
    s.acceptNextKey = false;
    BombRun(c, s);
  }
  if (passKey == kKeyEsc) EndBonusGame(c);
  // Near the right wall the keys rest for a pass.
  s.keysEnabled = !(s.manColumn > 30 && s.rightWallY > 128);

  SetColour(c, kManColour);
  PrintAt(c, kManRow, s.manColumn, s.manPicture);
  SetColour(c, kPlayColour);
  if (s.manColumn < kFloorFirstColumn) RaiseError(c, kLeftCrashError);
  if (s.manColumn > kFloorLastColumn) RaiseError(c, kRightCrashError);

  if (s.countdownPasses % s.wallPace == 0) {
    PlayTone(c, 200, 0.5);
    StepWalls(c, s);
    s.driftGain = RoundToField(static_cast<float>(s.driftGain) + 1.5f);
    PlayTone(c, 300, 0.5);
  }
  if (s.shipPasses % s.shipPace == 0) ShipStep(c, s);
  DrawWalls(c, s, kFloorColour);
  PrintAt(c, kShipRow, s.shipColumn, s.shipPicture);
  ++s.shipPasses;
  ++s.countdownPasses;
}

}  // namespace merry
