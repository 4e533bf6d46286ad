// Both platforms in one program (as a benchmark that draws headless frames through the window
// surface's code is): each keeps its own state under its own name, and each console runs on the
// time base of the platform attached to it.
#include <gtest/gtest.h>

#include "console/test_only.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace both_platforms_test {
namespace {

TEST(BothPlatforms, EachConsoleRunsOnItsOwnPlatformsTimeBase) {
  Console virtualTime;
  Headless h;
  AttachHeadless(virtualTime, h);
  Console steadyClock;
  SdlPlatform p;
  AttachSdlPlatform(p, steadyClock);
  StartSteadyClockTimeBase(p);

  PauseForPeriods(virtualTime, 600);  // about a second, at once
  PauseForPeriods(steadyClock, 6);    // about 10 ms, on the steady clock
  StopSteadyClockTimeBase(p);

  EXPECT_EQ(PeriodsSinceStart(virtualTime), 600u);
  EXPECT_EQ(WakeUpsAtDeadline(virtualTime), 0u) << "virtual time never sleeps";
  EXPECT_EQ(h.framesPublished, 1u);
  EXPECT_GE(PeriodsSinceStart(steadyClock), 6u);
}

}  // namespace
}  // namespace both_platforms_test

}  // namespace merry
