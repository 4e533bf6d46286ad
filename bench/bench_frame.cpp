// The cost of one frame: publishing it at a wait (copying the shown page out of the display) and
// converting it to RGB for the window.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/console.h"
#include "launcher/launcher.h"

namespace merry {

namespace {

void MenuScreen(Console& c) {
  SelectMode(c, 8, 0, 0);
  DrawBackground(c, 1);
  DrawMenuFrame(c);
}

void BM_CaptureFrame640x200(benchmark::State& state) {
  Console c;
  MenuScreen(c);
  Frame frame;
  for (auto _ : state) {
    CaptureFrame(c.display, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 200);
}
BENCHMARK(BM_CaptureFrame640x200);

void BM_RenderFrameRgb640x200(benchmark::State& state) {
  Console c;
  MenuScreen(c);
  Frame frame;
  CaptureFrame(c.display, frame);
  std::vector<uint32_t> rgb(640 * 200);
  for (auto _ : state) {
    RenderFrameRgb(frame, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 640 * 200);
}
BENCHMARK(BM_RenderFrameRgb640x200);

void BM_RenderTextScreen(benchmark::State& state) {
  Console c;
  SelectMode(c, 0, 0, 0);
  for (int row = 1; row <= 25; ++row) {
    SetTextPosition(c, row, 1);
    WriteText(c, std::string(80, 'M'), false);
  }
  Frame frame;
  CaptureFrame(c.display, frame);
  const RgbSize size = FrameRgbSize(frame);
  std::vector<uint32_t> rgb(static_cast<size_t>(size.width * size.height));
  for (auto _ : state) {
    RenderFrameRgb(frame, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_RenderTextScreen);

// A whole pass of the menu's drawing and its publication: the palette steps, the frame goes out.
void BM_PublishAfterPaletteChange(benchmark::State& state) {
  Console c;
  MenuScreen(c);
  std::array<int, 16> palette{};
  for (int k = 0; k < 16; ++k) palette[static_cast<size_t>(k)] = k;
  for (auto _ : state) {
    for (size_t k = 1; k < 16; ++k) palette[k] = palette[k] % 15 + 1;
    ApplyPalette(c, palette);
    PublishFrame(c);
  }
}
BENCHMARK(BM_PublishAfterPaletteChange);

}  // namespace

}  // namespace merry

BENCHMARK_MAIN();
