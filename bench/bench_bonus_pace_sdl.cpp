// The bonus game's pace on the real audio path: 20 s of play with no keys through SDL's audio
// device (the dummy driver where there is no sound card). The passes per second of the audio
// clock are set against the rate the pacing rule gives for the tones those passes played.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/audio_bench_support.h"
#include "bonus/bonus_game.h"
#include "console/test_only.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

constexpr double kPlaySeconds = 20.0;
constexpr size_t kItemRoom = 200000;  // far more items than 20 s of play can start

struct Figures {
  int passes = 0;
  double measuredRate = 0;  // passes per second of the audio clock
  double idealRate = 0;     // passes per second the tones of those passes allow
  int gaps = 0;             // tones that did not follow the one before at once
  int crashes = 0;
};

// Items queued since the output opened (the log's and the probe's numbering): those started and
// those waiting.
uint64_t ItemsQueued(Console& c) {
  ConsoleGuard held(c.lock);
  return c.speaker.itemsStarted + static_cast<uint64_t>(c.speaker.queueCount);
}

bool PlayTwentySeconds(Figures& f) {
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  AudioOutput a;
  p.audio = &a;  // as in the launcher: the program's waits move the clock between buffers
  AudioProbe probe;
  probe.startSample.assign(kItemRoom, 0);
  probe.startPeriod.assign(kItemRoom, 0);
  a.probe = &probe;
  {
    ConsoleGuard held(c.lock);
    c.speaker.log.reserve(kItemRoom);  // the time base logs without allocating
  }
  StartSoundLog(c);
  if (!OpenSomeAudio(a, c, "bench_bonus_pace_sdl")) return false;
  PauseForPeriods(c, 50);  // let the stream settle

  BonusState s;
  {
    ConsoleGuard held(c.lock);
    PushKey(c.keyboard, " ");  // past the intro screen
  }
  BonusSetUp(c, s);
  // Two passes fill the queue; from then on the program runs ahead of what is heard.
  BonusPass(c, s);
  BonusPass(c, s);
  const uint64_t first = ItemsQueued(c);  // the first measured pass's pace tone
  const int livesBefore = s.lives;
  const double rate = a.sampleRate;
  const uint64_t samplesStart = a.samplesRendered.load();
  while (static_cast<double>(a.samplesRendered.load() - samplesStart) < kPlaySeconds * rate) {
    BonusPass(c, s);
    ++f.passes;
  }
  const uint64_t last = ItemsQueued(c);  // where the next pass's pace tone would go
  PlayTone(c, 100, 0.5);                 // in its place, to see when it starts
  uint64_t starts = 0;
  {
    ConsoleGuard held(c.lock);
    starts = PeriodOfItemStart(c.speaker, last + 1);
  }
  WaitUntil(
      c, [last](const Console& con) { return con.speaker.itemsStarted > last; }, starts);
  // The buffer that plays it renders the periods the program has passed: up to a buffer later.
  for (int n = 0; n < 200 && probe.count.load() <= last; ++n) PauseForPeriods(c, 1);
  std::printf("driver %s: %d Hz, %d channel(s), %d-sample buffers\n", SDL_GetCurrentAudioDriver(),
              a.sampleRate, a.channels, a.bufferSamples);
  CloseAudio(a);

  if (probe.count.load() <= last) return false;
  uint64_t idealPeriods = 0;
  const auto& log = c.speaker.log;
  for (uint64_t i = first; i < last; ++i) {
    idealPeriods += log[i].lengthPeriods;
    if (i > first && log[i].startPeriod != log[i - 1].startPeriod + log[i - 1].lengthPeriods) {
      ++f.gaps;
    }
  }
  const double samplesPerPeriod = rate * 2048.0 / 1193182.0;
  const auto measuredSamples =
      static_cast<double>(probe.startSample[last] - probe.startSample[first]);
  const double idealSamples = static_cast<double>(idealPeriods) * samplesPerPeriod;
  f.measuredRate = f.passes / (measuredSamples / rate);
  f.idealRate = f.passes / (idealSamples / rate);
  f.crashes = livesBefore - s.lives;
  return true;
}

void BM_BonusPassesOnTheAudioClock(benchmark::State& state) {
  Figures f;
  for (auto _ : state) {
    if (!PlayTwentySeconds(f)) {
      state.SkipWithError("no audio device, not even SDL's dummy driver");
      return;
    }
  }
  const double ratio = f.measuredRate / f.idealRate;
  state.counters["passes"] = f.passes;
  state.counters["passes_per_s"] = f.measuredRate;
  state.counters["ratio"] = ratio;
  std::printf("%d passes in %.0f s of play (%d crash(es) on the way), no keys\n", f.passes,
              kPlaySeconds, f.crashes);
  std::printf("passes per second of the audio clock: %.4f\n", f.measuredRate);
  std::printf("passes per second the pacing rule gives for their tones: %.4f\n", f.idealRate);
  std::printf("ratio: %.5f (goal 0.99..1.01)\n", ratio);
  std::printf("gaps between tones (underruns of the queue): %d (goal 0)\n", f.gaps);
}

BENCHMARK(BM_BonusPassesOnTheAudioClock)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace merry

BENCHMARK_MAIN();
