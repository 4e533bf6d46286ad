// The window-surface path's CPU scaler: one frame of the menu (640x200) and of the text screen
// (640x400) into windows of common sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/present/scaler.h"

namespace merry {

namespace {

void ScaleOneFrame(benchmark::State& state) {
  const int sourceW = 640, sourceH = static_cast<int>(state.range(0));
  const int outW = static_cast<int>(state.range(1)), outH = static_cast<int>(state.range(2));
  std::vector<uint8_t> source(static_cast<size_t>(sourceW * sourceH));
  // Runs of eight pixels, like the menu's text and boxes; or every pixel on its own.
  const size_t run = state.range(3) != 0 ? 8 : 1;
  for (size_t i = 0; i < source.size(); ++i) source[i] = (i / run * 2654435761u) % 7 < 3 ? 5 : 10;
  ColourTable colours{};
  colours[5] = 0xAA00AA;
  colours[10] = 0x55FF55;
  std::vector<uint32_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH));
  const ScaleMaps maps = MakeScaleMaps(sourceW, sourceH, outW, outH);
  ScaleScratch scratch;
  for (auto _ : state) {
    ScaleFrame(maps, source.data(), colours, out.data(), outW, scratch, false, 0);
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

BENCHMARK(ScaleOneFrame)
    ->Args({200, 960, 720, 1})
    ->Args({200, 960, 720, 0})
    ->Args({200, 1920, 1080, 1})
    ->Args({200, 3840, 2160, 1})
    ->Args({400, 960, 720, 1})
    ->Args({200, 1013, 761, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace merry

BENCHMARK_MAIN();
