// The steady-clock time base: it keeps the program's pace from the steady clock, sleeps while
// nothing is due, and hands the clock over to the audio output without a jump back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/test_only.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

class SteadyClockTimeBaseTest : public ::testing::Test {
 protected:
  SteadyClockTimeBaseTest() { AttachSdlPlatform(p, c); }
  ~SteadyClockTimeBaseTest() override { StopSteadyClockTimeBase(p); }

  uint64_t Clock() { return PeriodsSinceStart(c); }
  uint64_t WakeUps() { return WakeUpsAtDeadline(c); }

  Console c;
  SdlPlatform p;
};

TEST_F(SteadyClockTimeBaseTest, AWaitForAKeyLetsItSleep) {
  StartSteadyClockTimeBase(p);
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<TypedKey> keys{TypedKey{"x"}};
    PushKeys(c, keys);
  });
  WaitTypedKey(c);
  typist.join();
  EXPECT_LE(WakeUps(), 3u) << "a still screen wakes nothing (it used to be every 2 ms)";
  EXPECT_GE(Clock(), 150u) << "and the clock still shows the time that passed";
}

TEST_F(SteadyClockTimeBaseTest, PausesAndTonesTakeTheirTime) {
  StartSteadyClockTimeBase(p);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t from = Clock();
  PauseForPeriods(c, 58);  // about 100 ms
  EXPECT_GE(Clock(), from + 58);
  // Three tones of 0.5 ticks: the third waits until the first is in its last period.
  for (int n = 0; n < 3; ++n) PlayTone(c, 440, 0.5);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The count was read inside a period and the tone wait ends on a period's start: each may be
  // short by up to a period.
  EXPECT_GE(seconds, (58 + 15 - 2) / kPeriodsPerSecond);
  EXPECT_LT(WakeUps(), 12u) << "woken at the deadlines only";
}

TEST_F(SteadyClockTimeBaseTest, NotesPlayingWakeNothingBeforeTheWaitIsDue) {
  StartSteadyClockTimeBase(p);
  // Sixteen short notes, each with its rest: 32 items start and end while the program waits.
  PlayMusic(c, "L64N30N31N32N33N34N35N36N37N38N39N40N41N42N43N44N45");
  EXPECT_LE(WakeUps(), 2u) << "woken where the last note begins, not at every item";
  // Notes of 15 periods, rests of 1: the wait is due in the fifteenth note's last period.
  EXPECT_GE(Clock(), 14u * 16 + 14) << "and the notes before the last took their time";
}

TEST_F(SteadyClockTimeBaseTest, HandingTheClockOverStopsIt) {
  StartSteadyClockTimeBase(p);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint64_t handedOver = 0;
  WithConsoleHeld(c, [&](HeldConsole& held) {
    HandClockToAudio(p.steadyClock, held);
    handedOver = ClockPeriods(held);
  });
  EXPECT_GE(handedOver, 15u) << "brought to now first";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Clock(), handedOver) << "from now on only the audio output moves the clock";
  StartSteadyClockTimeBase(p);  // as after the device went away: on from where the clock stands
  PauseForPeriods(c, 5);
  EXPECT_GE(Clock(), handedOver + 5);
}

}  // namespace

}  // namespace merry
