// The time base for a machine without sound: the steady clock keeps the console's periods. It
// sleeps until the next moment a waiting program cares about, so a still screen costs nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <thread>

struct Console;

struct SilentTimeBase {
  std::thread thread;
  std::condition_variable wake;  // used with the console's lock
  // Guarded by the console's lock.
  bool running = false;
  std::chrono::steady_clock::time_point start;
  uint64_t startPeriod = 0;             // the clock's period at `start`
  uint64_t plannedPeriod = UINT64_MAX;  // the thread sleeps until this period
  uint64_t wakeUps = 0;                 // times the thread woke, for measurements
};

void StartSilentTimeBase(SilentTimeBase& s, Console& c);
void StopSilentTimeBase(SilentTimeBase& s, Console& c);

// With the console's lock held. Brings the clock to now while the silent time base keeps it; true
// when a waiting program has to look at its condition again.
bool CatchUpSilentClock(SilentTimeBase& s, Console& c);
// With the lock held, before the program blocks: wakes the time base when the program's wait
// needs it sooner than it planned.
void NoteProgramWaits(SilentTimeBase& s, Console& c);
// With the lock held, from the audio output's first buffer: the clock goes on from now on the
// sound card, and the silent time base ends. True when the program has to be woken.
bool HandClockToAudio(SilentTimeBase& s, Console& c);
