// The sound card's clock between buffers: the program's wait moves it on from the last buffer's
// end at the steady clock's pace, never beyond the next buffer's end and never backwards, and the
// buffers still render every item from its own period, whatever their length.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "console/test_only.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

using std::chrono::microseconds;

constexpr int kRate = 48000;

// The period in which stream sample `sample` lies, worked out in long double.
uint64_t PeriodOfSample(uint64_t sample) {
  return static_cast<uint64_t>(
      std::floor(static_cast<long double>(sample) * 1193182.0L / (2048.0L * kRate)));
}

class AudioClockTest : public ::testing::Test {
 protected:
  AudioClockTest() {
    AttachSdlPlatform(p, c);
    StartSoundLog(c);
    probe.startSample.assign(64, 0);
    probe.startPeriod.assign(64, 0);
    a.probe = &probe;
    SDL_AudioSpec obtained{};
    obtained.freq = kRate;
    obtained.format = AUDIO_F32SYS;
    obtained.channels = 1;
    obtained.samples = 1024;
    prepared = PrepareAudioFormat(a, c, obtained);
  }

  // One buffer of `frames` samples, as the device asks for it.
  void Fill(size_t frames) {
    std::vector<float> buffer(frames);
    FillAudioStream(a, reinterpret_cast<Uint8*>(buffer.data()),
                    static_cast<int>(frames * sizeof(float)));
    stream.insert(stream.end(), buffer.begin(), buffer.end());
  }

  // The program's wait looks at the clock `us` microseconds after the last buffer was asked for.
  void WaitLooksAt(long us) {
    WithConsoleHeld(c, [this, us](HeldConsole& held) {
      CatchUpAudioClock(a.clock, held, a.clock.anchorTime + microseconds(us));
    });
  }

  uint64_t Clock() { return PeriodsSinceStart(c); }

  Console c;
  SdlPlatform p;
  AudioOutput a;
  AudioProbe probe;
  bool prepared = false;
  std::vector<float> stream;
};

// After one buffer of 1024 samples (its end lies in period 12, its position 12.43): where the
// clock stands when the program looks some time after the buffer was asked for.
struct LookCase {
  long us;
  uint64_t period;
};

TEST_F(AudioClockTest, BetweenBuffersTheClockFollowsTheSteadyClockUpToTheNextBuffersEnd) {
  ASSERT_TRUE(prepared);
  Fill(1024);
  ASSERT_EQ(Clock(), PeriodOfSample(1023));
  const uint64_t nextEnd = PeriodOfSample(2047);  // 24: the end of a next buffer of 1024
  const LookCase cases[] = {
      {-3000, 12},        // a look dated before the buffer moves nothing
      {0, 12},            // the buffer's end
      {1000, 13},         // 12.43 + 0.58
      {5000, 15},         // 12.43 + 2.91
      {10000, 18},        // 12.43 + 5.83
      {20000, 24},        // 12.43 + 11.65: just inside the next buffer
      {21334, nextEnd},   // the next buffer's end
      {500000, nextEnd},  // a callback half a second late: the clock waits at the end
  };
  for (const LookCase& look : cases) {
    WaitLooksAt(look.us);
    EXPECT_EQ(Clock(), look.period) << look.us << " us after the buffer";
  }
  WaitLooksAt(2000);
  EXPECT_EQ(Clock(), nextEnd) << "a later look at an earlier time never moves the clock back";
}

// A waiting program sleeps until its period comes on the clock between buffers, and while its
// period lies beyond the next buffer's end, until a buffer brings it within reach.
TEST_F(AudioClockTest, AWaitSleepsUntilItsPeriodOrUntilABufferBringsItWithinReach) {
  ASSERT_TRUE(prepared);
  p.audio = &a;  // the program's waits move the clock between buffers
  Fill(1024);
  // A buffer and a pause of 10 periods straight after it on one thread: the pause is due about
  // 16 ms after the buffer, within the next buffer's end. One that a loaded machine began too
  // late to find anything to sleep for is tried again after the next buffer.
  uint64_t filled = 1;
  bool timely = false;
  uint64_t due = 0;
  for (int attempt = 0; attempt < 5 && !timely; ++attempt) {
    std::thread shortPause([this, &timely, &due] {
      Fill(1024);
      due = Clock() + 10;
      timely = std::chrono::steady_clock::now() - a.clock.anchorTime < std::chrono::milliseconds(8);
      PauseForPeriods(c, 10);
    });
    shortPause.join();
    ++filled;
  }
  ASSERT_TRUE(timely) << "no pause began within 8 ms of its buffer in 5 tries";
  EXPECT_GE(Clock(), due) << "ended by the clock between buffers, no buffer came";
  EXPECT_LE(Clock(), PeriodOfSample(1024 * (filled + 1) - 1))
      << "and never beyond the next buffer's end";
  EXPECT_GE(WakeUpsAtDeadline(c), 1u);

  std::atomic<bool> done{false};
  due = Clock() + 30;
  const uint64_t wokenBefore = WakeUpsAtDeadline(c);
  std::thread longPause([this, &done] {
    PauseForPeriods(c, 30);
    done = true;
  });
  // The next buffer is late: the clock waits at the end of where it would reach.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(done) << "its period lies beyond the next buffer's end: it waits for buffers";
  EXPECT_LE(Clock(), PeriodOfSample(1024 * (filled + 1) - 1));
  int buffers = 0;
  while (!done && buffers < 40) {
    Fill(1024);
    ++buffers;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  longPause.join();
  EXPECT_GE(Clock(), due);
  EXPECT_GE(PeriodOfSample(1024 * (filled + static_cast<uint64_t>(buffers) + 1) - 1), due)
      << "it went on only once a buffer had brought its period within reach";
  EXPECT_LE(WakeUpsAtDeadline(c) - wokenBefore, 2u) << "it slept meanwhile";
  p.audio = nullptr;
}

// What the program does between buffers of changing lengths, at the moments it looks: an item it
// starts on an idle output, tones queued behind others, a pause that waits at a late buffer's end.
struct Step {
  size_t bufferFrames;  // 0: no buffer, the program looks and acts
  long lookUs;          // when it looks, after the last buffer was asked for
  int pitchHz;          // a tone it starts then (0: none)
  double lengthTicks;
};

const Step kSteps[] = {
    {1024, 0, 0, 0},      {0, 4000, 440, 0.5},  // from period 14, sounding in the next buffer
    {0, 6000, 660, 0.2},                        // behind it
    {1024, 0, 0, 0},      {0, 30000, 0, 0},     // late: the clock waits at the next buffer's end
    {256, 0, 0, 0},                             // a shorter buffer: the clock is still ahead of it
    {0, 1000, 0, 0},      {2048, 0, 0, 0},      // a longer one, past the clock
    {0, 9000, 1500, 0.3},                       // idle again: a tone from where the clock stands
    {0, 9500, 700, 0.3},  {512, 0, 0, 0},      {0, 10000, 0, 0},
    {1024, 0, 0, 0},      {1024, 0, 0, 0},     {1024, 0, 0, 0},
};

TEST_F(AudioClockTest, BuffersOfAnyLengthRenderEachItemFromItsOwnPeriod) {
  ASSERT_TRUE(prepared);
  uint64_t seen = Clock();
  for (const Step& step : kSteps) {
    if (step.bufferFrames > 0) {
      Fill(step.bufferFrames);
    } else {
      WaitLooksAt(step.lookUs);
      if (step.pitchHz > 0) PlayTone(c, step.pitchHz, step.lengthTicks);
    }
    EXPECT_GE(Clock(), seen) << "never backwards";
    seen = Clock();
  }
  const std::vector<SoundLogEntry> log = SoundLog(c);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].startPeriod, 14u) << "the first tone began where the clock stood";
  EXPECT_EQ(log[1].startPeriod, log[0].startPeriod + log[0].lengthPeriods);
  const std::vector<float> expected = RenderSoundLog(log, kRate);
  for (size_t i = 0; i < stream.size(); ++i) {
    const float want = i < expected.size() ? expected[i] : 0.0f;
    ASSERT_NEAR(stream[i], want, 1e-6) << "sample " << i;
  }
  ASSERT_EQ(probe.count.load(), log.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(probe.startPeriod[i], log[i].startPeriod) << "item " << i;
    EXPECT_EQ(PeriodOfSample(probe.startSample[i]), log[i].startPeriod) << "item " << i;
    EXPECT_LT(PeriodOfSample(probe.startSample[i] - 1), log[i].startPeriod) << "item " << i;
  }
}

// The steady-clock time base keeps the clock until the first buffer and takes it again when the
// output rests: the clock goes on from where it stands each time, and only one of them moves it.
TEST_F(AudioClockTest, TheSteadyClockHandsTheClockOverAndTakesItBack) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  ASSERT_TRUE(prepared);
  a.restEvent = SDL_RegisterEvents(1);
  a.steadyClock = &p.steadyClock;
  WithConsoleHeld(c, [this](HeldConsole& held) {
    TakeClockFromAudio(p.steadyClock, held);
    p.steadyClock.start -= std::chrono::milliseconds(100);  // it has kept the clock a while
    a.handOverFrom = &p.steadyClock;
  });
  Fill(1024);
  const uint64_t handedOver = Clock();
  EXPECT_GE(handedOver, 58u + PeriodOfSample(1023)) << "on from the steady clock's now";
  WithConsoleHeld(c, [this](HeldConsole& held) {
    EXPECT_FALSE(p.steadyClock.running);
    EXPECT_FALSE(CatchUpSteadyClock(p.steadyClock, held));
  });
  EXPECT_EQ(Clock(), handedOver) << "the steady clock no longer moves it";
  // Nothing plays: after a quarter of a second of buffers the output rests.
  for (int n = 0; n < 12 && !a.resting; ++n) {
    WaitLooksAt(21334);
    Fill(1024);
  }
  ASSERT_TRUE(a.resting);
  const uint64_t rested = Clock();
  WaitLooksAt(500000);
  EXPECT_EQ(Clock(), rested) << "the audio clock has let go";
  WithConsoleHeld(c, [this](HeldConsole& held) {
    EXPECT_TRUE(p.steadyClock.running);
    p.steadyClock.start -= std::chrono::milliseconds(50);
    CatchUpSteadyClock(p.steadyClock, held);
  });
  EXPECT_GE(Clock(), rested + 29) << "the steady clock goes on from there";
  StopSteadyClockTimeBase(p);
  SDL_Quit();
}

}  // namespace

}  // namespace merry
