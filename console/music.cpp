// Music strings: the L and N commands turned into the sounding parts and rests of the tone queue.
#include <array>
#include <cstdint>

#include "console/speaker.h"

namespace merry {

namespace {

// Octave 6, C up to B; lower octaves halve these.
constexpr std::array<int, 12> kTopOctaveHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                              5920, 6272, 6645, 7040, 7459, 7902};

constexpr int kWholeNoteUnits = 96000;  // at tempo T and length L a note lasts 96000/(T*L) units

// Halved once per octave below the top, a half rounded up.
int NotePitchHz(int note) {
  const int octave = (note - 1) / 12;
  const int top = kTopOctaveHz[static_cast<size_t>((note - 1) % 12)];
  const int shift = 6 - octave;
  if (shift == 0) return top;
  return (top >> shift) + ((top >> (shift - 1)) & 1);
}

uint32_t UnitsToPeriods(int units) {
  return static_cast<uint32_t>(units + units / 2);
}

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Reads the decimal number at `at`; false when there is none. Long numbers saturate: they are
// out of every range anyway.
bool ReadNumber(std::string_view music, size_t& at, int& number) {
  if (at >= music.size() || !IsDigit(music[at])) return false;
  number = 0;
  for (; at < music.size() && IsDigit(music[at]); ++at) {
    if (number < 1000000) number = number * 10 + (music[at] - '0');
  }
  return true;
}

// Normal articulation: the note sounds for 7/8 of its time and rests for the eighth left. A rest
// (note 0) keeps the same two parts, silent, so that it takes exactly a note's time.
void AppendNote(int note, int noteLength, int tempo, std::vector<SoundItem>& items) {
  const int units = kWholeNoteUnits / (tempo * noteLength);
  int soundingUnits = units * 7 / 8;
  if (soundingUnits < 1) soundingUnits = 1;
  const int restUnits = units / 8;
  const bool rest = note == 0;
  items.push_back({rest ? 0 : NotePitchHz(note), UnitsToPeriods(soundingUnits), rest});
  if (restUnits > 0) items.push_back({0, UnitsToPeriods(restUnits), true});
}

}  // namespace

bool MusicItems(std::string_view music, int& noteLength, int tempo, std::vector<SoundItem>& items) {
  int length = noteLength;
  const size_t firstItem = items.size();
  size_t at = 0;
  for (;;) {
    while (at < music.size() && IsBlank(music[at])) ++at;
    if (at >= music.size()) break;
    const char command = music[at++];
    int number = 0;
    const bool hasNumber = ReadNumber(music, at, number);
    if ((command == 'L' || command == 'l') && hasNumber && number >= 1 && number <= 64) {
      length = number;
    } else if ((command == 'N' || command == 'n') && hasNumber && number <= 84) {
      AppendNote(number, length, tempo, items);
    } else {
      items.resize(firstItem);
      return false;
    }
  }
  noteLength = length;
  return true;
}

}  // namespace merry
