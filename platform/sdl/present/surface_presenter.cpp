// The window surface path: the CPU scales the frame straight into the window's own pixels and
// SDL shows them, with no OpenGL anywhere (framebuffer acceleration is off). Where OpenGL is a
// software rasterizer this costs a small part of what the renderer does. Only the bands of the
// window that changed are put, joined into a few rectangles (put_rectangles.h): by us where the
// window is on an X server with shared memory (shm_put.cpp) or on a Wayland compositor
// (wayland_put.cpp), otherwise by SDL.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "platform/sdl/present/presenter.h"
#include "platform/sdl/present/put_rectangles.h"

namespace merry {

void SayPresentTimes(const PresentTimes& t) {
  if (!t.wanted || t.frames == 0) return;
  std::fprintf(stderr,
               "merry20: presented %" PRIu64
               " frames on the window surface: %.1f us drawing and "
               "%.0f window pixels put a frame, in %.1f rectangles\n",
               t.frames, static_cast<double>(t.drawNanos) / 1e3 / static_cast<double>(t.frames),
               static_cast<double>(t.pixelsPut) / static_cast<double>(t.frames),
               static_cast<double>(t.puts) / static_cast<double>(t.frames));
}

void SayWindowTooLarge(bool& said, int width, int height) {
  if (said) return;
  said = true;
  std::fprintf(stderr,
               "merry20: a window of %dx%d pixels is too large to draw; nothing is shown "
               "until it is smaller\n",
               width, height);
}

namespace {

void NoteTimes(PresentTimes& t, const SurfacePresenter& s, std::chrono::steady_clock::duration took,
               int outW, int outH) {
  ++t.frames;
  t.drawNanos +=
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  if (s.everything) {
    t.pixelsPut += static_cast<uint64_t>(outW) * static_cast<uint64_t>(outH);
    ++t.puts;
    return;
  }
  for (const SDL_Rect& put : s.puts)
    t.pixelsPut += static_cast<uint64_t>(put.w) * static_cast<uint64_t>(put.h);
  t.puts += s.puts.size();
}

// The surface to draw on: the shared pixels of our own put, or SDL's window surface where there
// is none (or it has just failed, after saying why). `everything` when the surface is new.
SDL_Surface* SurfaceToDraw(SDL_Window* window, SurfacePresenter& s, int outW, int outH,
                           bool& everything) {
  if (s.wayland != nullptr) {
    bool fresh = false;
    SDL_Surface* own = WaylandPutSurface(*s.wayland, outW, outH, fresh);
    everything = everything || fresh;
    return own;  // SDL's Wayland driver has no window surface to fall back on
  }
  if (s.shm != nullptr) {
    bool fresh = false;
    SDL_Surface* shared = ShmPutSurface(*s.shm, outW, outH, fresh);
    if (shared != nullptr) {
      everything = everything || fresh;
      return shared;
    }
    CloseShmPut(s.shm);
    s.shm = nullptr;
    everything = true;
  }
  // SDL makes a new surface after every change of the window's size; otherwise the same.
  return SDL_GetWindowSurface(window);
}

}  // namespace

bool SurfaceReadyToPresent(SurfacePresenter& s, bool force) {
  if (s.wayland == nullptr || WaylandPutReady(*s.wayland, force)) return true;
  s.everythingWhenReady = s.everythingWhenReady || force;
  return false;
}

void PresentOnSurface(SDL_Window* window, SurfacePresenter& s, const Frame& frame,
                      bool everything) {
  int outW = 0, outH = 0;
  SDL_GetWindowSizeInPixels(window, &outW, &outH);
  if (OutputTooLarge(outW, outH)) {
    // Not even asked for: SDL would make the surface, gigabytes of it.
    SayWindowTooLarge(s.tooLargeSaid, outW, outH);
    s.surface = nullptr;
    return;
  }
  s.tooLargeSaid = false;
  SDL_Surface* surface = SurfaceToDraw(window, s, outW, outH, everything);
  if (surface == nullptr) return;
  const auto start = std::chrono::steady_clock::now();
  if (!DrawOnSurface(s, surface, frame, everything)) return;
  RectanglesToPut(s.bands, s.puts);
  if (s.times.wanted) NoteTimes(s.times, s, std::chrono::steady_clock::now() - start, outW, outH);
  if (s.wayland != nullptr) {
    s.everythingWhenReady = !PutOnWaylandSurface(*s.wayland, s.puts, s.everything);
  } else if (s.shm != nullptr) {
    PutOnWindow(*s.shm, s.puts, s.everything);
  } else if (s.everything) {
    SDL_UpdateWindowSurface(window);
  } else if (!s.puts.empty()) {
    SDL_UpdateWindowSurfaceRects(window, s.puts.data(), static_cast<int>(s.puts.size()));
  }
}

}  // namespace merry
