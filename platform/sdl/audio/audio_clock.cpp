// The interpolated sound-card clock: the program's wait moves the clock on from the last buffer's
// end at the steady clock's pace, noting what the speaker played in each period it passes; the
// next buffer renders those periods from the notes and moves the clock itself only past them.
#include "platform/sdl/audio/audio_clock.h"

#include <algorithm>

#include "console/wait.h"

namespace merry {

namespace {

using Clock = std::chrono::steady_clock;

SpeakerNow& PlayedIn(AudioClock& a, uint64_t period) {
  return a.played[period % kAudioClockHistory];
}

// The notes hold at most a room's worth of periods ahead of the buffers.
uint64_t HighestPeriod(const AudioClock& a) {
  return std::min(a.capPeriod, a.renderedPeriod + kAudioClockHistory - 1);
}

}  // namespace

void StartAudioClock(AudioClock& a, const HeldConsole& held) {
  a.running = true;
  a.renderedPeriod = ClockPeriods(held);
  a.capPeriod = a.renderedPeriod;  // nothing moves the clock before the first buffer has ended
  a.anchorTime = Clock::now();
  a.anchorPosition = static_cast<double>(a.renderedPeriod);
}

void StopAudioClock(AudioClock& a) {
  a.running = false;
}

void CatchUpAudioClock(AudioClock& a, HeldConsole& held, Clock::time_point now) {
  if (!a.running) return;
  const double elapsed = std::max(0.0, std::chrono::duration<double>(now - a.anchorTime).count());
  const double position = a.anchorPosition + elapsed * kPeriodsPerSecond;
  const uint64_t highest = HighestPeriod(a);
  const uint64_t target =
      position >= static_cast<double>(highest) ? highest : static_cast<uint64_t>(position);
  // The waiting program is the caller: it looks at its condition next, nobody is to be woken.
  for (uint64_t period = ClockPeriods(held); period < target; ++period) {
    PlayedIn(a, period) = SpeakerState(held);  // final: the program has done its part in it
    AdvanceClock(held, 1);
  }
}

bool AudioClockDeadline(const AudioClock& a, const HeldConsole& held, Clock::time_point& when) {
  if (!a.running) return false;
  const uint64_t period = NextWakePeriod(held);
  if (period == UINT64_MAX || period > HighestPeriod(a)) return false;
  const double seconds = (static_cast<double>(period) - a.anchorPosition) / kPeriodsPerSecond;
  // A microsecond late rather than a hair early, so that the period is due when the thread wakes.
  when = a.anchorTime +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 1e-6));
  return true;
}

SpeakerNow RenderedPeriodState(const AudioClock& a, const HeldConsole& held) {
  if (a.renderedPeriod < ClockPeriods(held)) return a.played[a.renderedPeriod % kAudioClockHistory];
  return SpeakerState(held);
}

SpeakerNow PassRenderedBoundary(AudioClock& a, HeldConsole& held) {
  ++a.renderedPeriod;
  if (a.renderedPeriod < ClockPeriods(held)) return PlayedIn(a, a.renderedPeriod);
  if (a.renderedPeriod > ClockPeriods(held)) AdvanceClock(held, 1);  // wakes when it is due
  return SpeakerState(held);
}

void AnchorAudioClock(AudioClock& a, HeldConsole& held, Clock::time_point bufferTime,
                      double endPosition, uint64_t nextEndPeriod) {
  const uint64_t due = NextWakePeriod(held);
  const bool unreachable = due > HighestPeriod(a);  // the program sleeps until we wake it
  a.anchorTime = bufferTime;
  a.anchorPosition = endPosition;
  a.capPeriod = std::max(nextEndPeriod, a.renderedPeriod);
  if (unreachable && due != UINT64_MAX && due <= HighestPeriod(a)) WakeProgram(held);
}

}  // namespace merry
