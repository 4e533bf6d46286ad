// The headless platform: the program runs in virtual time on the calling thread, keys come from a
// script, frames and sound are captured. Tests and the replay command use it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"

namespace merry {

// What a step of a key script does: type a key, or press or release a pad's button.
enum class ScriptStep : uint8_t { kKey, kPadDown, kPadUp };

struct ScriptedKey {
  uint64_t atPeriod = 0;  // the key arrives when the time base reaches this period
  std::string key;        // kKey: the key text
  ScriptStep step = ScriptStep::kKey;
  PadButton pad = PadButton::kNone;  // kPadDown, kPadUp: the button
  bool taken = false;                // taken while a launched game ran
};

// A key script: each character is typed as itself; <Enter>, <Esc>, <Backspace>, <Tab>, <Space>,
// <Left>, <Right>, <Up>, <Down>, <F1>..<F12> stand for those keys, <lt> for the character <;
// <pad:BUTTON> presses and releases a pad's button, <pad-down:BUTTON> and <pad-up:BUTTON> hold
// and release it (BUTTON one of a b x y back start up down left right; a held direction repeats
// as a pad's does); <wait:SECONDS> lets that much time pass; otherwise each step comes 0.1 s
// after the one before. Gives nothing and sets `error` when the script is malformed.
std::vector<ScriptedKey> ParseKeyScript(std::string_view script, std::string* error = nullptr);

uint64_t SecondsToPeriods(double seconds);

// The scripted pad: the buttons held, the repeating direction, and while a launched game runs
// the watch that ends it when Back and Start are held together for a second.
struct HeadlessPad {
  std::set<PadButton> held;
  PadButton repeating = PadButton::kNone;
  uint64_t nextRepeatPeriod = 0;
  bool exitHotkey = true;  // off: holding Back and Start does not end a game

  std::thread gameWatch;
  std::mutex watchLock;
  std::condition_variable watchWake;
  bool gameEnded = false;  // guarded by watchLock
};
// The headless platform's state: the console's context for its callbacks.
struct Headless {
  Console* console = nullptr;  // set by AttachHeadless
  std::vector<ScriptedKey> keys;
  size_t nextKey = 0;
  HeadlessPad pad;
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

// Thrown out of a wait when the run's time is up.
struct StopRun {};
inline constexpr int kStoppedStatus = 124;

struct HeadlessResult {
  int status = 0;  // the program's exit status; 124 when the run's time was up
  bool restartRequested = false;
};

// The pad's part of a script's step and of a wait, with the console held: a press gives its key
// text from the pad (none while a game runs), a held direction repeats.
void TakePadStep(HeldConsole& held, Headless& h, const ScriptedKey& step);
void DeliverPadRepeats(HeldConsole& held, Headless& h);
// While a launched game runs the script's pad steps come in real time from the hide on, and
// Back and Start held together for a second end the game; the keyboard's steps wait for the end.
void StartGameWatch(Headless& h);
void StopGameWatch(Headless& h);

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

}  // namespace merry
