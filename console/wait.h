// The one way the program waits: for room in the tone queue, for a key, for a pause. A wait
// publishes the frame first, then blocks (or lets virtual time pass) until its condition holds.
#pragma once

#include <cstdint>
#include <functional>

namespace merry {

struct Console;

// Periods of the time base in one second.
inline constexpr double kPeriodsPerSecond = 1193182.0 / 2048.0;

// Evaluated with the console's lock held (a condition says so with `con.lock.AssertHeld()`, which
// the thread-safety analysis cannot see across the call); must only read the shared state.
using WaitCondition = std::function<bool(const Console&)>;

// No period: only something besides the clock can end the wait (a key, a quit).
inline constexpr uint64_t kNoPeriod = UINT64_MAX;

// Returns once `done` holds. `duePeriod` is the first period of the clock at which the clock's
// passing alone can make it hold: the time base wakes the program from then on and not before,
// while a key or a quit wakes it whenever it comes. When the window is closed meanwhile the
// program ends (ProgramEnd 0).
void WaitUntil(Console& c, const WaitCondition& done, uint64_t duePeriod);
// The time base's periods since the program started.
uint64_t PeriodsSinceStart(Console& c);
// Lets `periods` periods of the time base pass.
void PauseForPeriods(Console& c, uint64_t periods);
// Lets `periods` periods pass, or fewer when a key is waiting or arrives meanwhile: the caller
// reads it at once instead of at the end of the pause.
void PauseForPeriodsOrKey(Console& c, uint64_t periods);
// Lets `periods` periods pass while the program waits for something outside the machine (another
// program's lock). A platform on a virtual clock lets as much real time pass too, so that the
// outside world gets the time the program gives it.
void PauseForOutside(Console& c, uint64_t periods);
// Copies the display into the published frame when it changed since the last publication.
void PublishFrame(Console& c);

}  // namespace merry
