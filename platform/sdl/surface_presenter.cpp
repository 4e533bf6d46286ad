// The window surface path: the CPU scales the frame straight into the window's own pixels and
// SDL shows them, with no OpenGL anywhere (framebuffer acceleration is off). Where OpenGL is a
// software rasterizer this costs a small part of what the renderer does.
#include <algorithm>

#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_platform.h"

namespace {

bool ByteMask(Uint32 mask) {
  return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// 32-bit pixels with each colour a whole byte: the scaler blends them byte by byte.
bool ByteChannels(const SDL_PixelFormat& f) {
  return f.BytesPerPixel == 4 && ByteMask(f.Rmask) && ByteMask(f.Gmask) && ByteMask(f.Bmask) &&
         (f.Amask == 0 || ByteMask(f.Amask));
}

bool HoldsRgbAsIs(const SDL_PixelFormat& f) {
  return f.Rmask == 0xFF0000u && f.Gmask == 0xFF00u && f.Bmask == 0xFFu && f.Amask == 0;
}

// The frame in the surface's byte order, once per frame pixel.
void ConvertRgb(const std::vector<uint32_t>& rgb, const SDL_PixelFormat& f,
                std::vector<uint32_t>& out) {
  out.resize(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) {
    const uint32_t c = rgb[i];
    out[i] = ((c >> 16 & 0xFFu) << f.Rshift) | ((c >> 8 & 0xFFu) << f.Gshift) |
             ((c & 0xFFu) << f.Bshift) | f.Amask;
  }
}

}  // namespace

bool DrawOnSurface(SurfacePresenter& s, SDL_Surface* surface, const std::vector<uint32_t>& rgb,
                   int width, int height) {
  const int outW = surface->w, outH = surface->h;
  bool fresh = surface != s.surface;  // a new surface has nothing in it, not even the borders
  if (!MapsFit(s.maps, width, height, outW, outH)) {
    s.maps = MakeScaleMaps(width, height, outW, outH);
    fresh = true;
  }
  s.surface = surface;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const SDL_PixelFormat& f = *surface->format;
  if (ByteChannels(f)) {
    const uint32_t* source = rgb.data();
    if (!HoldsRgbAsIs(f)) {
      ConvertRgb(rgb, f, s.pixels);
      source = s.pixels.data();
    }
    ScaleFrame(s.maps, source, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4,
               s.scratch, fresh, f.Amask);
  } else {
    // Rare surfaces (16-bit displays): scaled in 0xRRGGBB, then converted by SDL.
    s.staging.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH));
    ScaleFrame(s.maps, rgb.data(), s.staging.data(), outW, s.scratch, fresh, 0);
    SDL_ConvertPixels(outW, outH, SDL_PIXELFORMAT_RGB888, s.staging.data(), outW * 4, f.format,
                      surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

void PresentOnSurface(SdlPlatform& p, SurfacePresenter& s, const std::vector<uint32_t>& rgb,
                      int width, int height) {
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
  if (surface == nullptr) return;
  if (DrawOnSurface(s, surface, rgb, width, height)) SDL_UpdateWindowSurface(p.window);
}
