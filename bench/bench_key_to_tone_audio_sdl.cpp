// From a key to the tone it starts, on the real audio path (SDL's dummy driver where there is no
// sound card): 20 keys at random moments, each starting a tone on an idle output. The tone's first
// sample is placed in time by the buffer that carries it (when the device asked for that buffer,
// plus the sample's place in it); a device plays a buffer about one buffer after asking for it.
// Measured with small buffers whose callbacks alone move the clock (as the launcher did) and with
// the device's large buffers and the clock moved on between them.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio_bench_support.h"
#include "console/keyboard.h"
#include "console/speaker.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

constexpr int kKeys = 20;
constexpr size_t kBufferRoom = 1 << 14;

struct Latencies {
  std::string driver;
  int bufferSamples = 0;
  std::vector<double> toStreamMs;  // key to the tone's first sample's place in the stream
  double bufferMs = 0;             // one device buffer, queued ahead of the one being asked for
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool MeasureKeys(int askSamples, bool clockBetweenBuffers, Latencies& l) {
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  AudioOutput a;
  a.askSamples = askSamples;
  if (clockBetweenBuffers) p.audio = &a;
  AudioProbe probe;
  probe.startSample.assign(kKeys + 4, 0);
  probe.startPeriod.assign(kKeys + 4, 0);
  probe.bufferSample.assign(kBufferRoom, 0);
  probe.bufferNs.assign(kBufferRoom, 0);
  a.probe = &probe;
  if (!OpenSomeAudio(a, c, "bench_key_to_tone_audio_sdl")) return false;
  PauseForPeriods(c, 50);  // let the stream settle

  std::thread program([&c] {
    for (int k = 0; k < kKeys; ++k) {
      WaitTypedKey(c);
      PlayTone(c, 1000, 0.5);
    }
    PauseForPeriods(c, 100);  // the buffers that carry the last tone have been asked for
  });
  std::vector<int64_t> keyNs;
  std::mt19937 random(20);
  std::uniform_int_distribution<int> pauseMs(150, 400);
  for (int k = 0; k < kKeys; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
    std::vector<TypedKey> keys{TypedKey{"x"}};
    keyNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
    PushKeys(c, keys);
  }
  program.join();
  const int rate = a.sampleRate;
  l.bufferSamples = a.bufferSamples;
  l.driver = SDL_GetCurrentAudioDriver();
  l.bufferMs = 1000.0 * a.bufferSamples / rate;
  CloseAudio(a);

  const size_t buffers = probe.buffers.load();
  if (probe.count.load() < kKeys || buffers == 0) return false;
  for (size_t k = 0; k < kKeys; ++k) {
    const uint64_t sample = probe.startSample[k];
    size_t b = 0;
    while (b + 1 < buffers && probe.bufferSample[b + 1] <= sample) ++b;
    const double placeNs = static_cast<double>(probe.bufferNs[b]) +
                           1e9 * static_cast<double>(sample - probe.bufferSample[b]) / rate;
    l.toStreamMs.push_back((placeNs - static_cast<double>(keyNs[k])) / 1e6);
  }
  return true;
}

void BM_KeyToTone(benchmark::State& state) {
  Latencies before, after;
  for (auto _ : state) {
    if (!MeasureKeys(256, false, before) || !MeasureKeys(kAudioBufferSamples, true, after)) {
      state.SkipWithError("no audio device, not even SDL's dummy driver");
      return;
    }
  }
  const auto line = [](const char* name, const Latencies& l) {
    const double median = Median(l.toStreamMs);
    const double worst = *std::max_element(l.toStreamMs.begin(), l.toStreamMs.end());
    std::printf(
        "%s, %d-sample buffers: key to the tone in the stream %.1f ms median (worst %.1f), "
        "at the speaker about %.1f ms (worst %.1f)\n",
        name, l.bufferSamples, median, worst, median + l.bufferMs, worst + l.bufferMs);
    return median + l.bufferMs;
  };
  std::printf("driver %s, %d keys at random moments, each starting a tone\n", after.driver.c_str(),
              kKeys);
  const double old = line("clock moved by the callbacks alone", before);
  const double now = line("clock moved on between buffers", after);
  std::printf(
      "added latency from key to tone: %+.1f ms in the stream, %+.1f ms at the speaker "
      "(goal under 25 ms)\n",
      Median(after.toStreamMs) - Median(before.toStreamMs), now - old);
  state.counters["added_ms"] = now - old;
}

BENCHMARK(BM_KeyToTone)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace merry

BENCHMARK_MAIN();
