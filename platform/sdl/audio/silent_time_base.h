// The time base for a machine without sound: the steady clock keeps the console's periods. It has
// no thread of its own: the waiting program sleeps until the moment it cares about (or a key) and
// brings the clock to now when it wakes, so a still screen costs nothing and a frame one wake-up.
#pragma once

#include <chrono>
#include <cstdint>

namespace merry {

struct Console;
struct HeldConsole;

struct SilentTimeBase {
  // Read and changed only with the console held (a HeldConsole).
  bool running = false;
  std::chrono::steady_clock::time_point start;
  uint64_t startPeriod = 0;  // the clock's period at `start`
  uint64_t wakeUps = 0;      // times a waiting program woke at a deadline, for measurements
};

void StartSilentTimeBase(SilentTimeBase& s, Console& c);
void StopSilentTimeBase(SilentTimeBase& s, Console& c);

// Brings the clock to now while the silent time base keeps it; true when a waiting program has
// to look at its condition again.
bool CatchUpSilentClock(SilentTimeBase& s, HeldConsole& held);
// For a program about to block: the moment its wait has to look again, when the silent time base
// keeps the clock; false when only another thread can end the wait.
bool SilentDeadline(const SilentTimeBase& s, const HeldConsole& held,
                    std::chrono::steady_clock::time_point& when);
// From a resting audio output: the clock goes on from now on the steady clock.
void TakeClockFromAudio(SilentTimeBase& s, const HeldConsole& held);
// From the audio output's first buffer: the clock goes on from now on the sound card, and the
// silent time base ends. True when the program has to be woken.
bool HandClockToAudio(SilentTimeBase& s, HeldConsole& held);

}  // namespace merry
