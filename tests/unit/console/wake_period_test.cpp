// A time base wakes the waiting program only from the period its wait is due, whatever sounds
// meanwhile; a time base that sleeps between wake-ups plans the same period.
#include <gtest/gtest.h>

#include "console/console.h"

namespace merry {

namespace {

uint64_t FirstWakeByTicking(Console& c) {
  for (int n = 0; n < 100000; ++n) {
    if (AdvanceClock(c, 1)) return c.speaker.clockPeriods;
  }
  return UINT64_MAX;
}

TEST(WakePeriod, OnlyTheDuePeriodWakesAndTheSleepingClockPlansIt) {
  struct Row {
    const char* what;
    uint32_t periodsLeft;
    int queued;
    uint64_t due;  // periods from now; 0: no period
    uint64_t wakes;
  };
  const Row rows[] = {
      {"a pause while a tone ends and others begin", 16, 3, 40, 1040},
      {"a pause alone", 0, 0, 19, 1019},
      {"a wait for a key while tones play", 33, 2, 0, UINT64_MAX},
      {"nothing sounds and nothing is due", 0, 0, 0, UINT64_MAX},
  };
  for (const Row& row : rows) {
    Console c;
    ConsoleGuard held(c.lock);
    c.speaker.clockPeriods = 1000;
    c.speaker.current = {440, row.periodsLeft, false};
    c.speaker.periodsLeft = row.periodsLeft;
    for (int i = 0; i < row.queued; ++i) c.speaker.queue[static_cast<size_t>(i)] = {880, 5, false};
    c.speaker.queueCount = row.queued;
    c.wakeAtPeriod = row.due == 0 ? kNoPeriod : 1000 + row.due;
    EXPECT_EQ(NextWakePeriod(c), row.wakes) << row.what;
    EXPECT_EQ(FirstWakeByTicking(c), row.wakes) << row.what;
  }
}

// A program that has not looked yet when its period came is woken again at every period after.
TEST(WakePeriod, APassedDuePeriodGoesOnWaking) {
  Console c;
  ConsoleGuard held(c.lock);
  c.wakeAtPeriod = 10;
  for (int n = 0; n < 10; ++n) AdvanceClock(c, 1);
  EXPECT_EQ(NextWakePeriod(c), 11u);
  EXPECT_TRUE(AdvanceClock(c, 1));
  EXPECT_TRUE(AdvanceClock(c, 3));
}

}  // namespace

}  // namespace merry
