// The wait primitive: publish the frame, then block until the condition holds.
#include "console/wait.h"

#include <chrono>

#include "console/console.h"
#include "console/held_console.h"

namespace merry {

namespace {

bool CursorShown(const Display& d) {
  return (d.mode == 0 && d.cursorVisible) || d.inputCursor;
}

// The program's condition holds, or a quit was asked for.
bool WaitOver(const HeldConsole& held) {
  held.c.lock.AssertHeld();
  return held.c.quitRequested || (held.done != nullptr && (*held.done)(held.c));
}

// The one wait loop, on the platform's time base: the clock comes to now, the condition is looked
// at, and then a virtual clock moves on by a period while a real one sleeps until its next move
// that concerns the program, or until another thread wakes it (a key, a quit, the sound card).
void RunWait(const PlatformCallbacks& platform, HeldConsole& held) {
  Console& c = held.c;
  for (;;) {
    platform.clockToNow(platform.context, held);
    if (WaitOver(held)) return;
    if (platform.passPeriod != nullptr) {
      platform.passPeriod(platform.context, held);
      continue;
    }
    std::chrono::steady_clock::time_point deadline;
    if (!platform.nextMove(platform.context, held, deadline)) {
      held.guard.Sleep(c.wake);
    } else if (!held.guard.SleepUntil(c.wake, deadline)) {
      c.lock.AssertHeld();
      ++c.wakeUpsAtDeadline;
    }
  }
}

}  // namespace

void PublishFrame(Console& c) {
  const Display& d = c.display;
  const TextPosition& at = CurrentPosition(c);
  bool fresh = false;
  {
    ConsoleGuard held(c.lock);
    Frame& f = c.published;
    const bool cursorChanged =
        CursorShown(d) != f.cursorShown ||
        (CursorShown(d) && (f.cursorRow != at.row || f.cursorColumn != at.column));
    if (f.sequence == 0 || d.generation != c.publishedGeneration || cursorChanged) {
      CaptureFrame(d, f);
      ++f.sequence;
      c.publishedGeneration = d.generation;
      fresh = true;
    }
  }
  if (!fresh) return;
  const PlatformCallbacks& platform = AttachedPlatform(c);
  platform.framePublished(platform.context);
}

void WaitUntil(Console& c, const WaitCondition& done, uint64_t duePeriod) {
  PublishFrame(c);
  const PlatformCallbacks& platform = AttachedPlatform(c);
  {
    ConsoleGuard guard(c.lock);
    c.wakeAtPeriod = duePeriod;
    // The time base wakes nobody once the wait is over, also when it ends the program: a wait
    // leaves with the lock held, by a return or by an exception.
    struct Due {
      Console& c;
      ~Due() {
        c.lock.AssertHeld();
        c.wakeAtPeriod = kNoPeriod;
      }
    } due{c};
    HeldConsole held{c, guard, &done};
    RunWait(platform, held);
    if (!c.quitRequested) return;
  }
  throw ProgramEnd{0};
}

namespace {

void PauseUntil(Console& c, uint64_t periods, bool endsOnKey) {
  uint64_t until = 0;
  {
    ConsoleGuard held(c.lock);
    until = c.speaker.clockPeriods + periods;
  }
  WaitUntil(
      c,
      [until, endsOnKey](const Console& con) {
        con.lock.AssertHeld();
        return con.speaker.clockPeriods >= until || (endsOnKey && !con.keyboard.typeAhead.empty());
      },
      until);
}

}  // namespace

uint64_t PeriodsSinceStart(Console& c) {
  ConsoleGuard held(c.lock);
  return c.speaker.clockPeriods;
}

void PauseForPeriods(Console& c, uint64_t periods) {
  PauseUntil(c, periods, false);
}

void PauseForPeriodsOrKey(Console& c, uint64_t periods) {
  PauseUntil(c, periods, true);
}

void PauseForOutside(Console& c, uint64_t periods) {
  struct Outside {  // also when the pause ends the program
    Console& c;
    explicit Outside(Console& con) : c(con) { c.waitingForOutside = true; }
    ~Outside() { c.waitingForOutside = false; }
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
  } outside{c};
  PauseUntil(c, periods, false);
}

bool AdvanceClock(Console& c, uint32_t periods) {
  for (uint32_t i = 0; i < periods; ++i) TimeBaseTick(c.speaker);
  // Every period from the due one on wakes, so that a program that has not looked yet is not
  // left asleep; the items the speaker starts and ends meanwhile concern nobody.
  return c.speaker.clockPeriods >= c.wakeAtPeriod;
}

uint64_t NextWakePeriod(const Console& c) {
  if (c.wakeAtPeriod == kNoPeriod) return kNoPeriod;
  const uint64_t next = c.speaker.clockPeriods + 1;
  return c.wakeAtPeriod > next ? c.wakeAtPeriod : next;
}

}  // namespace merry
