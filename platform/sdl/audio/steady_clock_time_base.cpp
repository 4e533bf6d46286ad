// A time base from the steady clock, for when no audio device is open (or not yet): the program
// keeps its pace, without sound. Periods are counted from the start in whole numbers, so no error
// accumulates; a waiting program wakes only at the periods where it may go on.
#include "platform/sdl/audio/steady_clock_time_base.h"

#include <algorithm>

#include "console/platform_interface.h"
#include "console/wait.h"

namespace merry {

namespace {

using Clock = std::chrono::steady_clock;

uint64_t PeriodsDue(const SteadyClockTimeBase& s, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - s.start).count();
  return s.startPeriod + static_cast<uint64_t>(std::max(0.0, seconds) * kPeriodsPerSecond);
}

Clock::time_point TimeOfPeriod(const SteadyClockTimeBase& s, uint64_t period) {
  const double seconds = static_cast<double>(period - s.startPeriod) / kPeriodsPerSecond;
  // A microsecond late rather than a hair early, so that the period is due when the thread wakes.
  return s.start +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 1e-6));
}

}  // namespace

bool CatchUpSteadyClock(SteadyClockTimeBase& s, HeldConsole& held) {
  if (!s.running) return false;
  const uint64_t due = PeriodsDue(s, Clock::now());
  bool wake = false;
  for (uint64_t now = ClockPeriods(held); now < due; now = ClockPeriods(held)) {
    const uint64_t step = std::min<uint64_t>(due - now, UINT32_MAX);
    wake = AdvanceClock(held, static_cast<uint32_t>(step)) || wake;
  }
  return wake;
}

bool SteadyClockDeadline(const SteadyClockTimeBase& s, const HeldConsole& held,
                         Clock::time_point& when) {
  if (!s.running) return false;
  const uint64_t period = NextWakePeriod(held);
  if (period == UINT64_MAX) return false;
  when = TimeOfPeriod(s, period);
  return true;
}

bool HandClockToAudio(SteadyClockTimeBase& s, HeldConsole& held) {
  const bool wake = CatchUpSteadyClock(s, held);
  s.running = false;
  return wake;
}

void TakeClockFromAudio(SteadyClockTimeBase& s, const HeldConsole& held) {
  if (s.running) return;
  s.running = true;
  s.start = Clock::now();
  s.startPeriod = ClockPeriods(held);
}

void StartSteadyClockTimeBase(SteadyClockTimeBase& s, Console& c) {
  WithConsoleHeld(c, [&s](HeldConsole& held) {
    TakeClockFromAudio(s, held);
    WakeProgram(held);  // a program waiting for the audio output's periods sets its deadline now
  });
}

void StopSteadyClockTimeBase(SteadyClockTimeBase& s, Console& c) {
  WithConsoleHeld(c, [&s](HeldConsole& /*held*/) { s.running = false; });
}

}  // namespace merry
