// The window surface path: the CPU scales the frame straight into the window's own pixels and
// SDL shows them, with no OpenGL anywhere (framebuffer acceleration is off). Where OpenGL is a
// software rasterizer this costs a small part of what the renderer does. Only the bands of the
// window that changed are handed to SDL.
#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_platform.h"

void PresentOnSurface(SdlPlatform& p, SurfacePresenter& s, const Frame& frame, bool everything) {
  int outW = 0, outH = 0;
  SDL_GetWindowSizeInPixels(p.window, &outW, &outH);
  if (OutputTooLarge(outW, outH)) {
    // Not even asked for: SDL would make the surface, gigabytes of it.
    SayWindowTooLarge(s.tooLargeSaid, outW, outH);
    s.surface = nullptr;
    return;
  }
  s.tooLargeSaid = false;
  // SDL makes a new surface after every change of the window's size; otherwise the same.
  SDL_Surface* surface = SDL_GetWindowSurface(p.window);
  if (surface == nullptr || !DrawOnSurface(s, surface, frame, everything)) return;
  if (s.everything) {
    SDL_UpdateWindowSurface(p.window);
  } else if (!s.bands.empty()) {
    SDL_UpdateWindowSurfaceRects(p.window, s.bands.data(), static_cast<int>(s.bands.size()));
  }
}
