// The one-voice speaker: the 38-item tone queue played by the time base, tones, music strings
// and the bell. The time base is the program's master clock: it counts periods of 2048/1193182 s
// whether anything sounds or not.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace merry {

struct Console;

inline constexpr int kSoundQueueSize = 38;
inline constexpr int kPitDivisorClock = 1193180;  // the square wave's pitch comes from this divider
inline constexpr uint64_t kTimeBaseClockHz = 1193182;  // one period is 2048 of its cycles
inline constexpr uint64_t kTimeBaseCyclesPerPeriod = 2048;
inline constexpr uint32_t kMaxItemPeriods = 65535;

// The bell: our own short alert through the speaker's voice, queued like a tone.
inline constexpr int kBellPitchHz = 880;
inline constexpr uint32_t kBellLengthPeriods = 87;  // about 0.15 s

struct SoundItem {
  int pitchHz = 0;  // 0: silence
  uint32_t lengthPeriods = 0;
  bool isSilence = false;  // a music rest: counts as current but not as waiting
};

// One item as the time base started it, for the sound log (console/test_only.h).
struct SoundLogEntry {
  uint64_t startPeriod = 0;
  int pitchHz = 0;
  uint32_t lengthPeriods = 0;
  bool operator==(const SoundLogEntry&) const = default;
};

// Shared between the program and the time base: guarded by the console's lock. The output plays
// while periodsLeft > 0; when the current item runs out, the time base starts the next one on the
// same period boundary. Only the program starts an idle output.
struct Speaker {
  std::array<SoundItem, kSoundQueueSize> queue{};  // ring of waiting items
  int queueHead = 0;
  int queueCount = 0;
  SoundItem current{};        // valid while periodsLeft > 0
  uint32_t periodsLeft = 0;   // of the current item, the period now passing included
  uint64_t clockPeriods = 0;  // periods since the program started
  uint64_t itemsStarted = 0;  // lets the audio output see which boundary began an item
  int noteLength = 4;         // music state, kept for the whole run
  int tempo = 120;
  // Told of every item started, the current one: set only by the sound log (console/test_only.h),
  // which the installed program does not carry; `log` stays empty there.
  void (*itemStarted)(Speaker& s) = nullptr;
  std::vector<SoundLogEntry> log;
};

// Queues one tone of `pitchHz` (0: inaudible) for `lengthTicks` clock ticks of 65536/1193182 s,
// after waiting by the pacing rule. Refuses (error 5) pitches 1..36, negative or above 32767, and
// lengths that are negative or round to 65536 ticks or more.
// Nearest whole number, a half to the even neighbour: the machine's rounding of a real to an
// integer (tone lengths, the integer fields of the program).
double RoundHalfEven(double value);

void PlayTone(Console& c, int pitchHz, double lengthTicks);
// Plays a music string of L (note length 1..64) and N (note 0..84) commands; returns when at most
// its last note is still to be heard. A bad command refuses the whole string (error 5).
void PlayMusic(Console& c, std::string_view music);
// Waits until nothing sounds or waits, then sounds the bell and returns once it has sounded.
void Beep(Console& c);
// Returns once nothing sounds or waits.
void WaitForSilence(Console& c);
// Ends every sound at once (the end of the program, a restart, a launched game).
void SilenceSpeaker(Console& c);

// Turns a music string into queue items at `tempo`, starting from the note length `noteLength`
// and leaving there the length in force at its end. False for a bad command (nothing is kept).
bool MusicItems(std::string_view music, int& noteLength, int tempo, std::vector<SoundItem>& items);

// The time base, with the console's lock held (AdvanceClock): one period passes.
void TimeBaseTick(Speaker& s);
// The pitch sounding now, 0 for silence.
int SoundingPitch(const Speaker& s);
// Nothing sounds and nothing waits.
bool SpeakerIdle(const Speaker& s);
// The first period, from now on, at which a tone or music request may go on: nothing waits, or
// one tone or note waits and the sound playing (with the rests right behind it) is in its last
// period; and the queue has room.
uint64_t PeriodOfRoom(const Speaker& s);
// The period at which the time base will have started `item` items in all (`itemsStarted`):
// now for those begun, UINT64_MAX for more than are queued or while the program holds an idle
// output with items queued (only the program starts it).
uint64_t PeriodOfItemStart(const Speaker& s, uint64_t item);
// The period from which nothing sounds or waits; UINT64_MAX as above for a held output.
uint64_t PeriodOfSilence(const Speaker& s);

}  // namespace merry
