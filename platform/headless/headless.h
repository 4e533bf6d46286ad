// The headless platform: the program runs in virtual time on the calling thread, keys come from a
// script, frames and sound are captured. Tests and the replay command use it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

struct ScriptedKey {
  uint64_t atPeriod = 0;  // the key arrives when the time base reaches this period
  std::string key;
};

// A key script: each character is typed as itself; <Enter>, <Esc>, <Backspace>, <Tab>, <Space>,
// <Left>, <Right>, <Up>, <Down>, <F1>..<F12> stand for those keys, <lt> for the character <;
// <wait:SECONDS> lets that much time pass; otherwise each key arrives 0.1 s after the one before.
// Gives nothing and sets `error` when the script is malformed.
std::vector<ScriptedKey> ParseKeyScript(std::string_view script, std::string* error = nullptr);

uint64_t SecondsToPeriods(double seconds);

// The headless platform's state: the console's context for its callbacks.
struct PlatformContext {
  Console* console = nullptr;  // set by AttachHeadless
  std::vector<ScriptedKey> keys;
  size_t nextKey = 0;
  std::optional<uint64_t> untilPeriod;        // the run stops when the clock gets there
  double timeOfDayStart = 12 * 3600.0;        // the host clock at the start of the run
  std::function<void(const Frame&)> onFrame;  // every published frame
  // A pause for another program (its lock) lets real time pass with the virtual time, so that
  // the other program gets on meanwhile; off, it passes in virtual time alone.
  bool outsideInRealTime = true;
  // Called in a wait when the clock reaches `period`, before time goes on (for pictures).
  std::vector<std::pair<uint64_t, std::function<void(const Frame&)>>> atPeriod;

  Frame lastFrame;
  uint64_t framesPublished = 0;
  int windowHides = 0;
  bool windowHidden = false;
  uint64_t shownSequence = 0;  // of lastFrame
};
using Headless = PlatformContext;

// Thrown out of a wait when the run's time is up.
struct StopRun {};
inline constexpr int kStoppedStatus = 124;

struct HeadlessResult {
  int status = 0;  // the program's exit status; 124 when the run's time was up
  bool restartRequested = false;
};

// Attaches `h` to `c` (the console's sound is logged from then on).
void AttachHeadless(Console& c, Headless& h);
// Runs `main` on `c` in virtual time.
HeadlessResult RunHeadless(Console& c, Headless& h, const std::function<void(Console&)>& main);

// Writes a frame as a PNG, one pixel a pixel (the text screen at 8x16 a cell).
bool WriteFramePng(const Frame& f, const std::string& path);
// Renders a sound log (the console's speaker.log) with the audio output's voice and writes it as
// a 16-bit mono WAV file at `sampleRate`, for listening to a run.
bool WriteSoundWav(const std::vector<SoundLogEntry>& log, const std::string& path,
                   int sampleRate = 48000);
