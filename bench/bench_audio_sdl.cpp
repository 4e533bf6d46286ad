// The real audio path: 200 tones of 0.5 tick paced by the wait rule through SDL's audio device
// (the dummy driver where there is no sound card), measured on the audio clock.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/audio_bench_support.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

constexpr int kTones = 200;
constexpr uint64_t kTonePeriods = 16;  // 0.5 tick

struct Figures {
  double streamRatio = 0;    // the tones' time on the audio clock over 200 x 16 periods
  double worstBoundary = 0;  // samples between an item's first sample and its ideal place
  double firstLatency = 0;   // samples from the first tone's period to its first sample
  double audioOverWall = 0;  // the driver's rate against the steady clock
  int gaps = 0;              // tones that did not follow the one before at once
  int recorded = 0;
};

bool PlayPacedTones(Figures& f) {
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  AudioOutput a;
  p.audio = &a;  // as in the launcher: the program's waits move the clock between buffers
  AudioProbe probe;
  probe.startSample.assign(kTones + 8, 0);
  probe.startPeriod.assign(kTones + 8, 0);
  a.probe = &probe;
  if (!OpenSomeAudio(a, c, "bench_audio_sdl")) return false;
  PauseForPeriods(c, 50);  // let the stream settle

  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t samplesStart = a.samplesRendered.load();
  for (int i = 0; i < kTones; ++i) PlayTone(c, i % 2 == 0 ? 440 : 660, 0.5);
  WaitForSilence(c);
  // The buffer that plays the end renders the periods the program has passed: up to a buffer later.
  for (int n = 0; n < 200 && probe.idleSample.load() <= probe.startSample[0]; ++n) {
    PauseForPeriods(c, 1);
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const uint64_t samples = a.samplesRendered.load() - samplesStart;
  const int rate = a.sampleRate;
  const uint64_t origin = a.originPeriod;
  std::printf("driver %s: %d Hz, %d channel(s), format 0x%04x, %d-sample buffers\n",
              SDL_GetCurrentAudioDriver(), rate, a.channels, a.format, a.bufferSamples);
  CloseAudio(a);

  const double samplesPerPeriod = rate * 2048.0 / 1193182.0;
  f.recorded = static_cast<int>(probe.count.load());
  if (f.recorded < kTones) return false;
  const uint64_t firstPeriod = probe.startPeriod[0];
  f.firstLatency = static_cast<double>(probe.startSample[0]) -
                   static_cast<double>(firstPeriod - origin) * samplesPerPeriod;
  for (int i = 1; i < kTones; ++i) {
    const auto k = static_cast<size_t>(i);
    if (probe.startPeriod[k] != probe.startPeriod[k - 1] + kTonePeriods) ++f.gaps;
    const double ideal =
        static_cast<double>(firstPeriod + kTonePeriods * k - origin) * samplesPerPeriod;
    f.worstBoundary =
        std::max(f.worstBoundary, std::fabs(static_cast<double>(probe.startSample[k]) - ideal));
  }
  f.streamRatio = static_cast<double>(probe.idleSample.load() - probe.startSample[0]) /
                  (kTones * kTonePeriods * samplesPerPeriod);
  f.audioOverWall = static_cast<double>(samples) / rate / wallSeconds;
  return true;
}

void BM_PacedTonesOnTheAudioClock(benchmark::State& state) {
  Figures f;
  for (auto _ : state) {
    if (!PlayPacedTones(f)) {
      state.SkipWithError("no audio device, not even SDL's dummy driver");
      return;
    }
  }
  state.counters["stream_ratio"] = f.streamRatio;
  state.counters["worst_boundary_samples"] = f.worstBoundary;
  state.counters["gaps"] = f.gaps;
  state.counters["audio_over_wall"] = f.audioOverWall;
  std::printf(
      "%d tones of 0.5 tick: audio-clock time / ideal (%d x 16 periods) = %.6f "
      "(goal 0.995..1.005)\n",
      kTones, kTones, f.streamRatio);
  std::printf("worst item boundary against its ideal place: %.3f samples (goal <= 1)\n",
              f.worstBoundary);
  std::printf("gaps between tones (underruns of the queue): %d (goal 0)\n", f.gaps);
  std::printf("first tone's start after its period began: %.1f samples (the buffer ahead)\n",
              f.firstLatency);
  std::printf("audio clock / wall clock: %.4f (the driver's own rate)\n", f.audioOverWall);
}

BENCHMARK(BM_PacedTonesOnTheAudioClock)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace merry

BENCHMARK_MAIN();
