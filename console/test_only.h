// Calls for the headless platform and the tests only: the sound log, and what a virtual clock and
// a measurement need to know of a wait. Built as merry_console_test_only, which the installed
// program does not link: it carries none of this, and an include of this header there fails to
// link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/speaker.h"
#include "console/speaker_voice.h"

namespace merry {

struct Console;
struct HeldConsole;

// From now on every item the speaker starts is logged in the speaker's `log` (the headless
// platform's sound capture).
void StartSoundLog(Console& c);
std::vector<SoundLogEntry> SoundLog(Console& c);

// In a time base's callback: the program waits for another program (its lock), not for the
// machine, so that a virtual clock can let real time pass too.
bool WaitingForOutside(const HeldConsole& held);
// Times a sleeping wait woke at its time base's deadline (a still screen should cost none).
uint64_t WakeUpsAtDeadline(Console& c);

// Plays a sound log back from period 0 of the clock, in pieces.
struct LogPlayback {
  SpeakerVoice voice;
  const std::vector<SoundLogEntry>* log = nullptr;
  uint64_t period = 0;
  size_t next = 0;  // the first item not yet started
  uint64_t samples = 0;
  uint64_t totalSamples = 0;                          // to the end of the last item and its fade
  std::vector<uint64_t>* itemFirstSamples = nullptr;  // when given, where each item began
};

void StartLogPlayback(LogPlayback& p, const std::vector<SoundLogEntry>& log, int sampleRate);
// Renders up to `count` samples; gives how many, 0 at the end.
size_t RenderLogSamples(LogPlayback& p, float* out, size_t count);
// The whole log as samples; `itemFirstSamples`, when given, receives each item's first sample.
std::vector<float> RenderSoundLog(const std::vector<SoundLogEntry>& log, int sampleRate,
                                  std::vector<uint64_t>* itemFirstSamples = nullptr);

}  // namespace merry
