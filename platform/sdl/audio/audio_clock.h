// The sound card's time base between two buffers: the clock moves on with the steady clock from
// where the last buffer ended, never beyond the end of the next one, so a large device buffer
// does not coarsen the program's pace. The buffer renders the periods the program has already
// lived through, from what the speaker played in each, so every item sounds from its own period.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "console/platform_interface.h"

namespace merry {

// Room for the periods the clock may run ahead of the buffers: far more than one buffer's.
inline constexpr uint64_t kAudioClockHistory = 512;

// Read and changed only with the console held (a HeldConsole).
struct AudioClock {
  bool running = false;
  // The steady-clock time of the last buffer and the clock's position (in periods, with the
  // fraction of the one it ends in) at that buffer's end: the clock moves on from there.
  std::chrono::steady_clock::time_point anchorTime;
  double anchorPosition = 0;
  uint64_t capPeriod = 0;       // never beyond: the period at the end of the next buffer
  uint64_t renderedPeriod = 0;  // the period in which the buffers' last sample lies
  // What the speaker played in each period from renderedPeriod up to the clock (that one not
  // included: it is the speaker's state now), by period modulo the room.
  std::array<SpeakerNow, kAudioClockHistory> played{};
};

// The audio output's first buffer: the clock goes on from where it stands, and the buffers render
// from there.
void StartAudioClock(AudioClock& a, const HeldConsole& held);
void StopAudioClock(AudioClock& a);

// The program's side, in its wait. Brings the clock to `now`, interpolated from the last buffer
// (never beyond the next buffer's end, never backwards).
void CatchUpAudioClock(AudioClock& a, HeldConsole& held, std::chrono::steady_clock::time_point now);
// The moment the interpolated clock reaches the program's next due period; false when that lies
// beyond the next buffer's end (the buffer's callback wakes the program then).
bool AudioClockDeadline(const AudioClock& a, const HeldConsole& held,
                        std::chrono::steady_clock::time_point& when);

// The callback's side. What the speaker plays in the rendered period.
SpeakerNow RenderedPeriodState(const AudioClock& a, const HeldConsole& held);
// The buffer reaches the next period's boundary: what the speaker plays from there on (the clock
// is moved on when it has not come so far yet).
SpeakerNow PassRenderedBoundary(AudioClock& a, HeldConsole& held);
// After a buffer, noted at `bufferTime` (when it was asked for): the clock's position at its end,
// and the period at the end of the next buffer when it is as long as this one. Wakes a program
// whose due period the clock now reaches.
void AnchorAudioClock(AudioClock& a, HeldConsole& held,
                      std::chrono::steady_clock::time_point bufferTime, double endPosition,
                      uint64_t nextEndPeriod);

}  // namespace merry
