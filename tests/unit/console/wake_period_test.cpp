// The period at which a sleeping time base must wake the program is the first at which the
// period-by-period clock would have woken it.
#include <gtest/gtest.h>

#include "console/console.h"

namespace {

uint64_t FirstWakeByTicking(Console& c) {
  for (int n = 0; n < 100000; ++n) {
    if (AdvanceClock(c, 1)) return c.speaker.clockPeriods;
  }
  return UINT64_MAX;
}

TEST(NextWakePeriod, IsWhereTheTickingClockWouldWake) {
  struct Row {
    const char* what;
    uint32_t periodsLeft;
    int queued;
    uint64_t pauseEnds;  // periods from now, 0 for none
  };
  const Row rows[] = {
      {"a tone, nothing queued", 16, 0, 0},
      {"a tone in its last period", 1, 0, 0},
      {"a tone with two behind it", 33, 2, 0},
      {"a pause sooner than the tone's end", 40, 0, 19},
      {"a pause later than the tone's end", 10, 1, 30},
      {"a pause alone", 0, 0, 19},
  };
  for (const Row& row : rows) {
    Console c;
    c.speaker.clockPeriods = 1000;
    c.speaker.current = {440, row.periodsLeft, false};
    c.speaker.periodsLeft = row.periodsLeft;
    for (int i = 0; i < row.queued; ++i) c.speaker.queue[static_cast<size_t>(i)] = {880, 13, false};
    c.speaker.queueCount = row.queued;
    if (row.pauseEnds != 0) c.wakeAtPeriod = 1000 + row.pauseEnds;
    const uint64_t planned = NextWakePeriod(c);
    EXPECT_EQ(planned, FirstWakeByTicking(c)) << row.what;
  }
  Console idle;
  EXPECT_EQ(NextWakePeriod(idle), UINT64_MAX) << "nothing sounds, no pause: only the program";
}

}  // namespace
