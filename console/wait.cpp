// The wait primitive: publish the frame, then block until the condition holds.
#include "console/wait.h"

#include "console/console.h"
#include "console/held_console.h"

namespace merry {

namespace {

bool CursorShown(const Display& d) {
  return (d.mode == 0 && d.cursorVisible) || d.inputCursor;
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
  platform.framePublished(*platform.context);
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
    platform.wait(*platform.context, held);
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
