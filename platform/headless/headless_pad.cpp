// The scripted pad: its presses as key texts from the pad, a held direction's repeat at the PC
// keyboard's pace, and while a launched game runs the Back+Start hold that ends it.
#include <chrono>
#include <functional>
#include <optional>

#include "console/platform_interface.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

using Clock = std::chrono::steady_clock;

// As on a real pad: the first repeat after 500 ms, then ten a second; a game ends after Back
// and Start have been held together for a second.
constexpr double kRepeatDelay_s = 0.5;
constexpr double kRepeatInterval_s = 0.1;
constexpr std::chrono::milliseconds kExitHold{1000};

bool ExitHeld(const HeadlessPad& pad) {
  return pad.held.count(PadButton::kBack) != 0 && pad.held.count(PadButton::kStart) != 0;
}

// A pad step's effect on the held buttons and the repeat; true for a press.
bool HoldOrRelease(HeadlessPad& pad, const ScriptedKey& step, uint64_t now) {
  if (step.step == ScriptStep::kPadUp) {
    pad.held.erase(step.pad);
    if (pad.repeating == step.pad) pad.repeating = PadButton::kNone;
    return false;
  }
  if (!pad.held.insert(step.pad).second) return false;  // held already
  if (IsPadDirection(step.pad)) {
    pad.repeating = step.pad;
    pad.nextRepeatPeriod = now + SecondsToPeriods(kRepeatDelay_s);
  }
  return true;
}

// When a step of the script comes in real time, the game having hidden the window at `hidden`,
// period `hidePeriod`.
Clock::time_point RealTimeOf(const ScriptedKey& step, uint64_t hidePeriod,
                             Clock::time_point hidden) {
  const uint64_t after = step.atPeriod > hidePeriod ? step.atPeriod - hidePeriod : 0;
  const std::chrono::duration<double> seconds{static_cast<double>(after) / kPeriodsPerSecond};
  return hidden + std::chrono::duration_cast<Clock::duration>(seconds);
}

// What the game watch follows: the next pad step of the script and the Back+Start hold.
struct GameWatch {
  Headless& h;
  size_t next;
  uint64_t hidePeriod;
  Clock::time_point hidden;
  std::optional<Clock::time_point> exitDue;  // Back and Start held: when the hold is complete

  // When the watch has something to do next; none while nothing is left but the game's end.
  std::optional<Clock::time_point> Due() {
    while (next < h.keys.size() && h.keys[next].step == ScriptStep::kKey) ++next;
    std::optional<Clock::time_point> due;
    if (next < h.keys.size()) due = RealTimeOf(h.keys[next], hidePeriod, hidden);
    if (exitDue && (!due || *exitDue < *due)) due = exitDue;
    return due;
  }

  void TakeDueStep(Clock::time_point now) {
    if (next >= h.keys.size() || now < RealTimeOf(h.keys[next], hidePeriod, hidden)) return;
    ScriptedKey& step = h.keys[next++];
    step.taken = true;  // a pad's press while a game runs is the game's
    const bool wasHeld = ExitHeld(h.pad);
    HoldOrRelease(h.pad, step, step.atPeriod);
    if (!ExitHeld(h.pad)) exitDue.reset();
    if (!wasHeld && ExitHeld(h.pad)) exitDue = now + kExitHold;
  }
};

// The game watch's thread: the pad steps from `first` on, each at its time after the hide; the
// keyboard's steps are left for the program after the game.
void WatchGame(Headless& h, size_t first, uint64_t hidePeriod, Clock::time_point hidden) {
  HeadlessPad& pad = h.pad;
  GameWatch watch{h, first, hidePeriod, hidden, std::nullopt};
  std::unique_lock lock(pad.watchLock);
  const auto ended = [&pad] { return pad.gameEnded; };
  while (!pad.gameEnded) {
    if (const std::optional<Clock::time_point> due = watch.Due()) {
      pad.watchWake.wait_until(lock, *due, ended);
    } else {
      pad.watchWake.wait(lock, ended);
    }
    if (pad.gameEnded) break;
    const Clock::time_point now = Clock::now();
    if (watch.exitDue && now >= *watch.exitDue) {
      watch.exitDue.reset();  // once a hold
      if (pad.exitHotkey) EndLaunchedGame();
    }
    watch.TakeDueStep(now);
  }
  pad.repeating = PadButton::kNone;  // a direction held through the game counts once pressed again
}

}  // namespace

void TakePadStep(HeldConsole& held, Headless& h, const ScriptedKey& step) {
  const uint64_t now = ClockPeriods(held);
  if (HoldOrRelease(h.pad, step, now)) PushKey(held, TypedKey{PadKeyText(step.pad), step.pad});
}

void DeliverPadRepeats(HeldConsole& held, Headless& h) {
  HeadlessPad& pad = h.pad;
  const uint64_t now = ClockPeriods(held);
  while (pad.repeating != PadButton::kNone && pad.nextRepeatPeriod <= now) {
    PushKey(held, TypedKey{PadKeyText(pad.repeating), pad.repeating});
    pad.nextRepeatPeriod += SecondsToPeriods(kRepeatInterval_s);
  }
}

void StartGameWatch(Headless& h) {
  StopGameWatch(h);
  h.pad.gameEnded = false;
  const uint64_t hidePeriod = PeriodsSinceStart(*h.console);
  h.pad.gameWatch = std::thread(WatchGame, std::ref(h), h.nextKey, hidePeriod, Clock::now());
}

void StopGameWatch(Headless& h) {
  if (!h.pad.gameWatch.joinable()) return;
  {
    std::lock_guard lock(h.pad.watchLock);
    h.pad.gameEnded = true;
  }
  h.pad.watchWake.notify_all();
  h.pad.gameWatch.join();
}

}  // namespace merry
