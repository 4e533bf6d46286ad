// The speaker's voice in samples: item boundaries on their exact samples, the divider's pitch, no
// aliasing of high notes, and the audio callback filling the formats a device may give.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <ostream>
#include <thread>
#include <vector>

#include "console/test_only.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

// The first sample at or after period boundary k, worked out in long double.
uint64_t ExpectedFirstSample(uint64_t period, int rate) {
  return static_cast<uint64_t>(
      std::ceil(static_cast<long double>(period) * 2048.0L * rate / 1193182.0L));
}

// Tones of different pitches back to back, rests between them, and a long tone at the end.
const std::vector<SoundLogEntry> kScript = {{0, 1000, 16}, {16, 2000, 10}, {26, 0, 1},
                                            {27, 500, 7},  {34, 4000, 33}, {67, 0, 30},
                                            {97, 37, 50},  {147, 4435, 6}, {153, 1109, 4000}};

class RenderRateTest : public ::testing::TestWithParam<int> {};

TEST_P(RenderRateTest, EveryItemBeginsOnItsExactSample) {
  const int rate = GetParam();
  std::vector<uint64_t> firstSamples;
  const std::vector<float> samples = RenderSoundLog(kScript, rate, &firstSamples);
  ASSERT_EQ(firstSamples.size(), kScript.size());
  for (size_t i = 0; i < kScript.size(); ++i) {
    EXPECT_EQ(firstSamples[i], ExpectedFirstSample(kScript[i].startPeriod, rate)) << "item " << i;
  }
  const SoundLogEntry& last = kScript.back();
  EXPECT_GE(samples.size(), ExpectedFirstSample(last.startPeriod + last.lengthPeriods, rate));
}

TEST_P(RenderRateTest, AToneAfterARestStartsOnItsFirstSampleAndARestFallsSilent) {
  const int rate = GetParam();
  const std::vector<float> samples = RenderSoundLog(kScript, rate);
  // The 30-period rest from period 67: silent after a millisecond's fade, up to the next tone.
  const uint64_t restStart = ExpectedFirstSample(67, rate);
  const uint64_t toneStart = ExpectedFirstSample(97, rate);
  EXPECT_NE(samples[restStart], 0.0f);  // the fade begins on the rest's first sample
  for (uint64_t i = restStart + static_cast<uint64_t>(rate / 1000) + 1; i < toneStart; ++i) {
    ASSERT_EQ(samples[i], 0.0f) << "sample " << i;
  }
  EXPECT_GT(samples[toneStart], 0.0f);
  EXPECT_LT(std::fabs(samples[toneStart]), 0.05f);  // ramped in, not a click
}

TEST_P(RenderRateTest, AToneSoundsAtTheDividersPitch) {
  const int rate = GetParam();
  const std::vector<float> samples = RenderSoundLog(kScript, rate);
  // The last item, 4000 periods of note N50: 1193180 / 1076 = 1108.90 Hz.
  const uint64_t from = ExpectedFirstSample(153, rate) + 100;
  const uint64_t to = ExpectedFirstSample(153 + 4000, rate) - 100;
  int rises = 0;
  for (uint64_t i = from + 1; i < to; ++i) rises += samples[i - 1] <= 0.0f && samples[i] > 0.0f;
  const double seconds = static_cast<double>(to - from) / rate;
  EXPECT_NEAR(rises / seconds, 1193180.0 / 1076.0, 0.5);
}

// The strength of `hz` in `samples`, relative to full scale.
double Strength(const std::vector<float>& samples, size_t from, size_t count, double hz, int rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(count));  // Hann window
    const double angle = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * samples[from + i] * std::cos(angle);
    im += w * samples[from + i] * std::sin(angle);
  }
  return std::hypot(re, im) / static_cast<double>(count);
}

TEST_P(RenderRateTest, AHighNoteDoesNotAlias) {
  const int rate = GetParam();
  const std::vector<SoundLogEntry> note = {{0, 4435, 2000}};
  const std::vector<float> samples = RenderSoundLog(note, rate);
  const double hz = 1193180.0 / 269;  // the divider's N74
  const size_t from = 1000, count = 16384;
  const double fundamental = Strength(samples, from, count, hz, rate);
  // The 7th, 9th and 11th harmonics lie above half the rate and fold back below it.
  for (int harmonic : {7, 9, 11}) {
    double alias = std::fmod(harmonic * hz, rate);
    if (alias > rate / 2.0) alias = rate - alias;
    const double strength = Strength(samples, from, count, alias, rate);
    EXPECT_LT(20 * std::log10(strength / fundamental), -40.0) << "harmonic " << harmonic;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, RenderRateTest, ::testing::Values(48000, 44100));

// A stream format a device may give, and how to read one sample of it back.
struct StreamFormat {
  SDL_AudioFormat format;
  int channels;
  int rate;
};

void PrintTo(const StreamFormat& f, std::ostream* out) {
  *out << SDL_AUDIO_BITSIZE(f.format) << (SDL_AUDIO_ISFLOAT(f.format) ? "-bit float" : "-bit int")
       << (SDL_AUDIO_ISBIGENDIAN(f.format) ? " big-endian " : " ") << f.channels << "ch " << f.rate;
}

double ReadSample(const Uint8* at, SDL_AudioFormat format) {
  const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
  uint32_t word = 0;
  for (int b = 0; b < bytes; ++b) {
    const Uint8 byte = at[SDL_AUDIO_ISBIGENDIAN(format) ? bytes - 1 - b : b];
    word |= static_cast<uint32_t>(byte) << (8 * b);
  }
  if (SDL_AUDIO_ISFLOAT(format)) {
    float value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  const double top = std::ldexp(1.0, 8 * bytes - 1);
  if (!SDL_AUDIO_ISSIGNED(format)) return (static_cast<double>(word) - top) / (top - 1);
  const int64_t value = static_cast<int64_t>(word) -
                        ((word & (1u << (8 * bytes - 1))) != 0 ? (int64_t{1} << (8 * bytes)) : 0);
  return static_cast<double>(value) / (top - 1);
}

class AudioCallbackTest : public ::testing::TestWithParam<StreamFormat> {
 protected:
  AudioCallbackTest() {
    AttachSdlPlatform(p, c);
    StartSoundLog(c);
  }
  Console c;
  SdlPlatform p;
  AudioOutput a;
};

// The callback renders what an offline render of the sound log gives, in the device's format,
// and the clock counts exactly the periods of the samples it consumed.
TEST_P(AudioCallbackTest, FillsTheStreamAsTheLogRendersAndCountsItsPeriods) {
  const StreamFormat f = GetParam();
  SDL_AudioSpec obtained{};
  obtained.freq = f.rate;
  obtained.format = f.format;
  obtained.channels = static_cast<Uint8>(f.channels);
  obtained.samples = 256;
  ASSERT_TRUE(PrepareAudioFormat(a, c, obtained));
  PlayTone(c, 440, 0.5);  // begins at once, before the first buffer
  PlayTone(c, 3951, 1.0);
  const int frameBytes = SDL_AUDIO_BITSIZE(f.format) / 8 * f.channels;
  constexpr int kBuffers = 40;
  std::vector<Uint8> stream(static_cast<size_t>(256 * frameBytes * kBuffers));
  for (int b = 0; b < kBuffers; ++b) {
    FillAudioStream(a, stream.data() + b * 256 * frameBytes, 256 * frameBytes);
  }
  const uint64_t frames = 256 * kBuffers;
  EXPECT_EQ(PeriodsSinceStart(c), (frames - 1) * 1193182 / (2048 * static_cast<uint64_t>(f.rate)));

  const std::vector<SoundLogEntry> log = SoundLog(c);
  ASSERT_EQ(log.size(), 2u);
  const std::vector<float> expected = RenderSoundLog(log, f.rate);
  const double step =
      SDL_AUDIO_ISFLOAT(f.format) ? 1e-7 : 1.0 / std::ldexp(1.0, SDL_AUDIO_BITSIZE(f.format) - 2);
  for (uint64_t i = 0; i < frames; ++i) {
    const double want = i < expected.size() ? expected[i] : 0.0;
    for (int channel = 0; channel < f.channels; ++channel) {
      const Uint8* at = stream.data() + i * static_cast<uint64_t>(frameBytes) +
                        static_cast<uint64_t>(channel * SDL_AUDIO_BITSIZE(f.format) / 8);
      ASSERT_NEAR(ReadSample(at, f.format), want, step) << "frame " << i << " channel " << channel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DeviceFormats, AudioCallbackTest,
                         ::testing::Values(StreamFormat{AUDIO_F32SYS, 1, 48000},
                                           StreamFormat{AUDIO_S16LSB, 2, 44100},
                                           StreamFormat{AUDIO_U8, 1, 22050},
                                           StreamFormat{AUDIO_S32MSB, 2, 48000},
                                           StreamFormat{AUDIO_U16MSB, 6, 96000}));

// Sixteen short notes, each with its rest behind it: 32 items starting and ending.
constexpr const char* kShortNotes = "L64N30N31N32N33N34N35N36N37N38N39N40N41N42N43N44N45";

// The callback wakes a program waiting for the notes to play out once, when its wait is due,
// not at every start and end of a note.
TEST(AudioWakeTest, NotesPlayingWakeTheWaitingProgramOnlyWhenItsWaitIsDue) {
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  AudioOutput a;
  SDL_AudioSpec obtained{};
  obtained.freq = 48000;
  obtained.format = AUDIO_F32SYS;
  obtained.channels = 1;
  obtained.samples = 256;
  ASSERT_TRUE(PrepareAudioFormat(a, c, obtained));
  std::atomic<bool> done{false};
  long sleeps = -1;
  std::thread program([&c, &done, &sleeps] {
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    PlayMusic(c, kShortNotes);  // returns once at most the last note is still to be heard
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    sleeps = after.ru_nvcsw - before.ru_nvcsw;
    done = true;
  });
  std::vector<Uint8> buffer(256 * sizeof(float));
  while (!done) {  // a device a few times faster than real time
    FillAudioStream(a, buffer.data(), static_cast<int>(buffer.size()));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  program.join();
  EXPECT_LE(sleeps, 4) << "32 items started and ended while it waited";
  uint64_t queued = 0;
  WithConsoleHeld(c, [&queued](HeldConsole& held) { queued = SpeakerState(held).itemsStarted; });
  // Notes of 15 periods, rests of 1: the wait is due in the fifteenth note's last period.
  EXPECT_GE(queued, 29u) << "it returned with the last note and the rest before it to play";
}

TEST(AudioFormatTest, RefusesAFormatItCannotFill) {
  Console c;
  AudioOutput a;
  SDL_AudioSpec obtained{};
  obtained.freq = 48000;
  obtained.channels = 1;
  obtained.format = 0x8040;  // 64-bit float: SDL has no such format
  EXPECT_FALSE(PrepareAudioFormat(a, c, obtained));
  obtained.format = AUDIO_S16SYS;
  obtained.freq = 0;
  EXPECT_FALSE(PrepareAudioFormat(a, c, obtained));
}

// A device that keeps waking while paused (SDL's dummy driver does) is closed while nothing plays,
// and opened again for the next tone, which still takes its whole time on the clock.
TEST(AudioRestTest, AnIdleDeviceClosesAndTheNextToneOpensItAgain) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  AudioOutput a;
  a.restEvent = SDL_RegisterEvents(1);
  p.audio = &a;
  StartSteadyClockTimeBase(p);
  OpenAudioInBackground(a, c, p.steadyClock);
  const auto rested = [&a] {
    SDL_Event event;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
      if (SDL_WaitEventTimeout(&event, 50) != 0 && event.type == a.restEvent) {
        RestAudio(a);
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(rested()) << "nothing plays: the output rests";
  EXPECT_EQ(a.device, 0u) << "and its device is closed";
  const uint64_t before = PeriodsSinceStart(c);
  PlayTone(c, 440, 0.5);
  PlayTone(c, 880, 0.5);  // waits until the first tone is in its last period
  EXPECT_GE(PeriodsSinceStart(c), before + 8u) << "the tones take their time on the clock";
  while (!a.openerDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(a.device, 0u) << "the tone opened the device again";
  ASSERT_TRUE(rested()) << "and once it has ended the output rests again";
  EXPECT_EQ(a.device, 0u);
  CloseAudio(a);
  StopSteadyClockTimeBase(p);
  SDL_Quit();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

}  // namespace merry
