// The console runs the one wait loop on whatever time base the platform supplies: a virtual clock
// is moved a period at a time and never sleeps, a real one sleeps until its next move or until
// another thread wakes the program, and the clock is brought to now before every look.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/test_only.h"

namespace merry {

namespace wait_loop_test {
namespace {

using Clock = std::chrono::steady_clock;

// A stand-in platform: a time base of the test's own and callbacks that do nothing else.
struct StandIn {
  std::vector<uint64_t> looks;  // the clock's period at every clockToNow
  int periodsPassed = 0;
  uint64_t keyAtPeriod = UINT64_MAX;  // a key comes with the time at this period
  // The real clock: it next moves `stepMs` from the ask, to the period the wait is due.
  int stepMs = 10;
  bool moves = true;
  Clock::time_point deadline{};
  uint64_t duePeriod = kNoPeriod;
};

StandIn& Of(void* context) {
  return *static_cast<StandIn*>(context);
}

void VirtualToNow(void* context, HeldConsole& held) {
  StandIn& s = Of(context);
  s.looks.push_back(ClockPeriods(held));
  if (ClockPeriods(held) == s.keyAtPeriod) PushKey(held, TypedKey{"k"});
}

void VirtualPass(void* context, HeldConsole& held) {
  ++Of(context).periodsPassed;
  AdvanceClock(held, 1);
}

// The real clock's periods pass all at once when its deadline has come.
void RealToNow(void* context, HeldConsole& held) {
  StandIn& s = Of(context);
  s.looks.push_back(ClockPeriods(held));
  if (s.duePeriod != kNoPeriod && Clock::now() >= s.deadline) {
    AdvanceClock(held, static_cast<uint32_t>(s.duePeriod - ClockPeriods(held)));
    s.duePeriod = kNoPeriod;
  }
}

bool RealNextMove(void* context, const HeldConsole& held, Clock::time_point& when) {
  StandIn& s = Of(context);
  if (!s.moves || NextWakePeriod(held) == kNoPeriod) return false;
  if (s.duePeriod == kNoPeriod) {
    s.duePeriod = NextWakePeriod(held);
    s.deadline = Clock::now() + std::chrono::milliseconds(s.stepMs);
  }
  when = s.deadline;
  return true;
}

void Nothing(void* /*context*/) {}
double Noon(void* /*context*/) {
  return 12 * 3600.0;
}
void NoWindow(void* /*context*/, bool /*hidden*/) {}

PlatformCallbacks Callbacks(StandIn& s, bool real) {
  PlatformCallbacks p;
  p.context = &s;
  p.clockToNow = real ? RealToNow : VirtualToNow;
  if (real) {
    p.nextMove = RealNextMove;
  } else {
    p.passPeriod = VirtualPass;
  }
  p.framePublished = Nothing;
  p.timeOfDaySeconds = Noon;
  p.setWindowHidden = NoWindow;
  return p;
}

TEST(WaitLoop, AVirtualClockIsMovedAPeriodAtATimeAndLookedAtAfterEach) {
  Console c;
  StandIn s;
  AttachPlatform(c, Callbacks(s, false));
  PauseForPeriods(c, 4);
  EXPECT_EQ(s.looks, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s.periodsPassed, 4) << "no period passes once the wait is over";
  EXPECT_EQ(WakeUpsAtDeadline(c), 0u) << "a virtual clock never sleeps";
}

TEST(WaitLoop, WhatComesWithTheTimeIsSeenAtTheSameLook) {
  Console c;
  StandIn s;
  s.keyAtPeriod = 3;
  AttachPlatform(c, Callbacks(s, false));
  PauseForPeriodsOrKey(c, 100);
  EXPECT_EQ(PeriodsSinceStart(c), 3u) << "the key that came at period 3 ends the pause there";
  EXPECT_EQ(ReadKey(c), "k");
}

TEST(WaitLoop, ARealClockSleepsUntilItsNextMoveAndLooksAgain) {
  Console c;
  StandIn s;
  AttachPlatform(c, Callbacks(s, true));
  PauseForPeriods(c, 10);
  EXPECT_EQ(PeriodsSinceStart(c), 10u);
  EXPECT_EQ(WakeUpsAtDeadline(c), 1u) << "one sleep to the deadline, no waking before";
  EXPECT_EQ(s.looks, (std::vector<uint64_t>{0, 0})) << "the clock brought to now at each wake";
}

TEST(WaitLoop, ARealClockThatCannotMoveTheWaitSleepsUntilAnotherThreadWakesIt) {
  Console c;
  StandIn s;
  s.moves = false;
  AttachPlatform(c, Callbacks(s, true));
  std::thread typist([&c] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<TypedKey> keys{TypedKey{"x"}};
    PushKeys(c, keys);
  });
  EXPECT_EQ(WaitKey(c), "x");
  typist.join();
  EXPECT_EQ(WakeUpsAtDeadline(c), 0u);
  EXPECT_GE(s.looks.size(), 2u) << "looked at again once woken";
}

// A time base is a real clock or a virtual one: neither or both is no platform.
TEST(WaitLoop, APlatformGivesExactlyOneKindOfClock) {
  struct Row {
    const char* what;
    bool nextMove;
    bool passPeriod;
    bool clockToNow;
    bool attached;
  };
  const Row rows[] = {
      {"a real clock", true, false, true, true},
      {"a virtual clock", false, true, true, true},
      {"both kinds", true, true, true, false},
      {"no clock", false, false, true, false},
      {"a clock never brought to now", false, true, false, false},
  };
  for (const Row& row : rows) {
    Console c;
    StandIn s;
    PlatformCallbacks p = Callbacks(s, row.nextMove);
    p.nextMove = row.nextMove ? RealNextMove : nullptr;
    p.passPeriod = row.passPeriod ? VirtualPass : nullptr;
    if (!row.clockToNow) p.clockToNow = nullptr;
    AttachPlatform(c, p);
    if (row.attached) {
      EXPECT_NO_THROW(PauseForPeriods(c, 1)) << row.what;
    } else {
      EXPECT_THROW(PauseForPeriods(c, 1), NoPlatform) << row.what;
    }
  }
}

}  // namespace
}  // namespace wait_loop_test

}  // namespace merry
