// The window surface's drawing of real frames, one after the other as the window draws them: the
// menu on the plain background and on the one that turns the most, and the bonus game, into a
// 960x720 window. "cold" empties the caches before each frame, as the 32 ms the window's thread
// sleeps between two frames do; the live figure (bench_idle.sh) lies near it.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/frame.h"
#include "platform/sdl/present/presenter.h"
#include "platform/sdl/present/put_rectangles.h"
#include "tests/support/headless_frames.h"

namespace merry {

namespace {

// The frames of a headless run of the launcher with `tail`, in a folder of its own.
std::vector<Frame> FramesInFolderOfItsOwn(const std::string& tail, const std::string& keys,
                                          double seconds) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "merry-bench.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return {};
  std::filesystem::current_path(folder);
  std::vector<Frame> frames = test_support::FramesOf({tail, keys, seconds});
  std::filesystem::current_path(back);
  std::filesystem::remove_all(folder);
  return frames;
}

// Writes over a buffer larger than the caches.
void EmptyCaches() {
  static std::vector<uint64_t> sweep(size_t{64} << 20 >> 3);
  for (size_t i = 0; i < sweep.size(); i += 8) sweep[i] += 1;
  benchmark::DoNotOptimize(sweep.data());
}

void DrawFrames(benchmark::State& state, const std::vector<Frame>& frames) {
  if (frames.size() < 2) {
    state.SkipWithError("the headless run gave no frames");
    return;
  }
  const bool cold = state.range(0) != 0;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_RGB888);
  SurfacePresenter s;
  std::vector<SDL_Rect> puts;
  size_t next = 0;
  uint64_t pixels = 0, rectangles = 0, drawn = 0;
  DrawOnSurface(s, surface, frames[next++]);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EmptyCaches();
      state.ResumeTiming();
    }
    if (next == frames.size()) next = 1;  // the first frame is drawn whole
    DrawOnSurface(s, surface, frames[next++]);
    RectanglesToPut(s.bands, puts);
    for (const SDL_Rect& r : puts)
      pixels += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
    rectangles += puts.size();
    ++drawn;
  }
  state.counters["pixels_put"] = static_cast<double>(pixels) / static_cast<double>(drawn);
  state.counters["puts"] = static_cast<double>(rectangles) / static_cast<double>(drawn);
  SDL_FreeSurface(surface);
}

void PlainMenu(benchmark::State& state) {
  static const std::vector<Frame> frames = FramesInFolderOfItsOwn("", "", 3.0);
  DrawFrames(state, frames);
}
void MenuBackground10(benchmark::State& state) {
  static const std::vector<Frame> frames = FramesInFolderOfItsOwn("10", "", 3.0);
  DrawFrames(state, frames);
}
void BonusGame(benchmark::State& state) {
  static const std::vector<Frame> frames =
      FramesInFolderOfItsOwn("BONUS", "<wait:0.5><Space><wait:0.5><Left><Left><Space><Right>", 3.0);
  DrawFrames(state, frames);
}

}  // namespace

BENCHMARK(PlainMenu)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MenuBackground10)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BonusGame)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace merry

BENCHMARK_MAIN();
