// The time base for a machine without sound (or before its sound card plays): the steady clock
// keeps the console's periods. It has no thread of its own: the console's wait sleeps until the
// moment it cares about (or a key) and brings the clock to now when it wakes, so a still screen
// costs nothing and a frame one wake-up.
#pragma once

#include <chrono>
#include <cstdint>

namespace merry {

struct Console;
struct HeldConsole;

struct SteadyClockTimeBase {
  // Read and changed only with the console held (a HeldConsole).
  bool running = false;
  std::chrono::steady_clock::time_point start;
  uint64_t startPeriod = 0;  // the clock's period at `start`
};

void StartSteadyClockTimeBase(SteadyClockTimeBase& s, Console& c);
void StopSteadyClockTimeBase(SteadyClockTimeBase& s, Console& c);

// Brings the clock to now while the steady-clock time base keeps it; true when a waiting program
// has to look at its condition again.
bool CatchUpSteadyClock(SteadyClockTimeBase& s, HeldConsole& held);
// For a program about to block: the moment its wait has to look again, when the steady-clock time
// base keeps the clock; false when only another thread can end the wait.
bool SteadyClockDeadline(const SteadyClockTimeBase& s, const HeldConsole& held,
                         std::chrono::steady_clock::time_point& when);
// From a resting audio output: the clock goes on from now on the steady clock.
void TakeClockFromAudio(SteadyClockTimeBase& s, const HeldConsole& held);
// From the audio output's first buffer: the clock goes on from now on the sound card, and the
// steady-clock time base ends. True when the program has to be woken.
bool HandClockToAudio(SteadyClockTimeBase& s, HeldConsole& held);

}  // namespace merry
