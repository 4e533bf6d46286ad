// The yardstick for the launcher's figures: a bare SDL program that presents a changing 640x200
// picture in a window of the launcher's size at a given rate with the default renderer, and does
// nothing else. Each key press flips the box (65,168)-(139,175), around the probed stretch, between
// black and white and is shown at once, for the key-to-screen time. Usage: bare_presenter
// FRAMES_PER_SECOND SECONDS
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

enum class Wait { kDue, kKey, kQuit };

// Waits in the event queue, as a window program does, until the frame's moment `due` (in
// performance counter ticks since `start`) or a key press, which is shown at once.
Wait WaitForFrame(Uint64 start, Uint64 due, double ticks_per_s) {
  for (;;) {
    const Uint64 now = SDL_GetPerformanceCounter() - start;
    if (now >= due) return Wait::kDue;
    SDL_Event event;
    const int wait_ms = static_cast<int>(static_cast<double>(due - now) * 1000.0 / ticks_per_s);
    if (!SDL_WaitEventTimeout(&event, wait_ms > 0 ? wait_ms : 1)) continue;
    if (event.type == SDL_QUIT) return Wait::kQuit;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) return Wait::kKey;
  }
}

// Stripes that move a row a frame, and the box white or black.
void DrawFrame(std::vector<uint32_t>& pixels, uint64_t frame, bool boxLit) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = (frame + i / 640) % 16 < 8 ? 0x0000AAu : 0x55FF55u;
  }
  for (int y = 168; y < 176; ++y) {
    std::fill_n(&pixels[static_cast<size_t>(y * 640 + 65)], 75, boxLit ? 0xFFFFFFu : 0u);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double rate_fps = argc > 1 ? std::atof(argv[1]) : 30.0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 12.0;
  if (rate_fps <= 0 || seconds <= 0) {
    std::fprintf(stderr, "usage: bare_presenter FRAMES_PER_SECOND SECONDS\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_presenter: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Bare presenter", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 960, 720, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (renderer == nullptr && window != nullptr) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, 640, 200)
                                  : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "bare_presenter: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> pixels(640 * 200);
  bool boxLit = false;
  const Uint64 start = SDL_GetPerformanceCounter();
  const auto ticks_per_s = static_cast<double>(SDL_GetPerformanceFrequency());
  for (uint64_t frame = 0;; ++frame) {
    const auto due = static_cast<Uint64>(static_cast<double>(frame) / rate_fps * ticks_per_s);
    if (static_cast<double>(due) / ticks_per_s >= seconds) break;
    const Wait waited = WaitForFrame(start, due, ticks_per_s);
    if (waited == Wait::kQuit) break;
    if (waited == Wait::kKey) boxLit = !boxLit;
    DrawFrame(pixels, frame, boxLit);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
