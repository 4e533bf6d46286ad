// A console reaches its platform only through the callbacks set on it: without them, every wait,
// frame, time of day and launched game is an error the caller sees.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/program.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

TEST(PlatformInterface, AConsoleWithoutAPlatformRefusesToWait) {
  Console c;
  EXPECT_THROW(WaitKey(c), NoPlatform);
  EXPECT_THROW(PauseForPeriods(c, 1), NoPlatform);
  EXPECT_THROW(PlayTone(c, 440, 1), NoPlatform);  // the tone waits for room first
  EXPECT_THROW(SecondsSinceMidnight(c), NoPlatform);
  EXPECT_THROW(RunCommand(c, "true"), NoPlatform);
  EXPECT_EQ(PeriodsSinceStart(c), 0u) << "no time passed without a platform";
}

TEST(PlatformInterface, AnAttachedPlatformGetsTheWaitsAndTheFrames) {
  Console c;
  Headless h;
  AttachHeadless(c, h);
  PauseForPeriods(c, 7);
  EXPECT_EQ(PeriodsSinceStart(c), 7u);
  EXPECT_EQ(h.framesPublished, 1u);
  std::vector<TypedKey> keys{TypedKey{"a"}, TypedKey{"b"}};
  PushKeys(c, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(WaitKey(c), "a");
  EXPECT_EQ(ReadKey(c), "b");
}

TEST(PlatformInterface, AQuitRequestEndsTheProgramAtItsNextWait) {
  Console c;
  Headless h;
  AttachHeadless(c, h);
  RequestQuit(c);
  EXPECT_THROW(WaitKey(c), ProgramEnd);
}

}  // namespace

}  // namespace merry
