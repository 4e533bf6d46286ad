// The one way the program waits: for room in the tone queue, for a key, for a pause. A wait
// publishes the frame first, then blocks (or lets virtual time pass) until its condition holds.
#pragma once

#include <cstdint>
#include <functional>

struct Console;

// Periods of the time base in one second.
inline constexpr double kPeriodsPerSecond = 1193182.0 / 2048.0;

// Evaluated with the console's lock held; must only read the shared state.
using WaitCondition = std::function<bool(const Console&)>;

// Returns once `done` holds. When the window is closed meanwhile the program ends (ProgramEnd 0).
void WaitUntil(Console& c, const WaitCondition& done);
// Lets `periods` periods of the time base pass.
void PauseForPeriods(Console& c, uint64_t periods);
// Lets `periods` periods pass, or fewer when a key is waiting or arrives meanwhile: the caller
// reads it at once instead of at the end of the pause.
void PauseForPeriodsOrKey(Console& c, uint64_t periods);
// Lets `periods` periods pass while the program waits for something outside the machine (another
// program's lock). A platform on a virtual clock lets as much real time pass too, so that the
// outside world gets the time the program gives it.
void PauseForOutside(Console& c, uint64_t periods);
// The time base's clock: periods since the program started.
uint64_t TimeBasePeriods(Console& c);
// Copies the display into the published frame when it changed since the last publication.
void PublishFrame(Console& c);

// For the platform's time base, with the console's lock held: lets `periods` periods pass and
// tells whether a waiting program has to be woken to look at its condition again.
bool AdvanceClock(Console& c, uint32_t periods);
// For a time base that sleeps between wake-ups, with the console's lock held: the first period at
// which AdvanceClock would tell to wake the program (a pause's end, a sound's last period or its
// end); UINT64_MAX while only the program can change that.
uint64_t NextWakePeriod(const Console& c);
