// A time base from the steady clock, for when no audio device is open (or not yet): the program
// keeps its pace, without sound. Periods are counted from the start in whole numbers, so no error
// accumulates; the thread wakes only at the periods where a waiting program may go on.
#include "platform/sdl/silent_time_base.h"

#include <algorithm>
#include <mutex>

#include "console/console.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t PeriodsDue(const SilentTimeBase& s, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - s.start).count();
  return s.startPeriod + static_cast<uint64_t>(std::max(0.0, seconds) * kPeriodsPerSecond);
}

Clock::time_point TimeOfPeriod(const SilentTimeBase& s, uint64_t period) {
  const double seconds = static_cast<double>(period - s.startPeriod) / kPeriodsPerSecond;
  // A microsecond late rather than a hair early, so that the period is due when the thread wakes.
  return s.start +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 1e-6));
}

void RunSilentTimeBase(SilentTimeBase& s, Console& c) {
  std::unique_lock<std::mutex> held(c.lock);
  while (s.running) {
    ++s.wakeUps;
    if (CatchUpSilentClock(s, c)) c.wake.notify_all();
    s.plannedPeriod = NextWakePeriod(c);
    if (s.plannedPeriod == UINT64_MAX) {
      s.wake.wait(held);
    } else {
      s.wake.wait_until(held, TimeOfPeriod(s, s.plannedPeriod));
    }
  }
}

}  // namespace

bool CatchUpSilentClock(SilentTimeBase& s, Console& c) {
  if (!s.running) return false;
  const uint64_t due = PeriodsDue(s, Clock::now());
  bool wake = false;
  while (c.speaker.clockPeriods < due) {
    const uint64_t step = std::min<uint64_t>(due - c.speaker.clockPeriods, UINT32_MAX);
    wake = AdvanceClock(c, static_cast<uint32_t>(step)) || wake;
  }
  return wake;
}

void NoteProgramWaits(SilentTimeBase& s, Console& c) {
  if (s.running && NextWakePeriod(c) < s.plannedPeriod) s.wake.notify_one();
}

bool HandClockToAudio(SilentTimeBase& s, Console& c) {
  const bool wake = CatchUpSilentClock(s, c);
  s.running = false;
  s.wake.notify_one();
  return wake;
}

void StartSilentTimeBase(SilentTimeBase& s, Console& c) {
  {
    std::lock_guard<std::mutex> held(c.lock);
    if (s.running) return;
  }
  if (s.thread.joinable()) s.thread.join();  // one that handed the clock over has ended
  std::lock_guard<std::mutex> held(c.lock);
  s.running = true;
  s.start = Clock::now();
  s.startPeriod = c.speaker.clockPeriods;
  s.plannedPeriod = UINT64_MAX;
  s.thread = std::thread([&s, &c] { RunSilentTimeBase(s, c); });
}

void StopSilentTimeBase(SilentTimeBase& s, Console& c) {
  {
    std::lock_guard<std::mutex> held(c.lock);
    s.running = false;
  }
  s.wake.notify_one();
  if (s.thread.joinable()) s.thread.join();
}
