// Presenting frames: the newest published frame through the palette to RGB, then to the window
// by the path chosen for it. The renderer path enlarges sharply by whole factors into a texture
// and lets the renderer fit that smoothly to the largest 4:3 rectangle of the window.
#include "platform/sdl/present/presenter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

// Copies the picture into the texture, each pixel repeated fx times across and fy times down.
void EnlargeInto(const std::vector<uint32_t>& rgb, int width, int height, int fx, int fy,
                 uint8_t* texels, int pitch) {
  for (int y = 0; y < height; ++y) {
    auto* first = reinterpret_cast<uint32_t*>(texels + static_cast<ptrdiff_t>(y * fy) * pitch);
    const uint32_t* source = &rgb[static_cast<size_t>(y * width)];
    if (fx == 1) {
      std::copy_n(source, width, first);
    } else {
      for (int x = 0; x < width; ++x) std::fill_n(first + x * fx, fx, source[x]);
    }
    for (int copy = 1; copy < fy; ++copy) {
      std::copy_n(
          first, width * fx,
          reinterpret_cast<uint32_t*>(texels + static_cast<ptrdiff_t>(y * fy + copy) * pitch));
    }
  }
}

bool WindowUnseen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

}  // namespace

bool DrawWithRenderer(SDL_Renderer* renderer, SDL_Texture*& texture, int& textureWidth,
                      int& textureHeight, const std::vector<uint32_t>& rgb, int width, int height,
                      int outWidth, int outHeight) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  const int mostW = info.max_texture_width > 0 ? std::min(info.max_texture_width, kMaxEnlargedSide)
                                               : kMaxEnlargedSide;
  const int mostH = info.max_texture_height > 0
                        ? std::min(info.max_texture_height, kMaxEnlargedSide)
                        : kMaxEnlargedSide;
  // Whole-number enlargement with sharp edges first (done here, so the renderer draws once),
  // then a smooth fit of what is left over, so that the 2.4:1 pixels of the 640x200 picture stay
  // crisp at any window size.
  const PictureGeometry g = FitPicture(width, height, outWidth, outHeight, mostW, mostH);
  const int fx = g.enlargeX, fy = g.enlargeY;
  if (fx * width != textureWidth || fy * height != textureHeight || texture == nullptr) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                fx * width, fy * height);
    if (texture != nullptr) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    textureWidth = fx * width;
    textureHeight = fy * height;
  }
  void* texels = nullptr;
  int pitch = 0;
  if (texture == nullptr || SDL_LockTexture(texture, nullptr, &texels, &pitch) != 0) return false;
  EnlargeInto(rgb, width, height, fx, fy, static_cast<uint8_t*>(texels), pitch);
  SDL_UnlockTexture(texture);

  const SDL_Rect target{g.x, g.y, g.width, g.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  return true;
}

void PresentWithRenderer(SdlPlatform& p, const std::vector<uint32_t>& rgb, int width, int height) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(p.renderer, &outW, &outH);
  if (OutputTooLarge(outW, outH)) {
    SayWindowTooLarge(p.surface.tooLargeSaid, outW, outH);
    return;
  }
  p.surface.tooLargeSaid = false;
  if (DrawWithRenderer(p.renderer, p.texture, p.textureWidth, p.textureHeight, rgb, width, height,
                       outW, outH)) {
    SDL_RenderPresent(p.renderer);
  }
}

void PresentFrame(SdlPlatform& p, bool force) {
  Console& c = *p.console;
  p.presentPending = false;
  // Nobody sees a minimised or hidden window: the frame waits, and is shown when it comes back.
  if (WindowUnseen(p.window)) return;
  // A compositor that has not asked for the next frame: the newest one is taken when it does.
  if (p.path == PresentPath::kSurface && !SurfaceReadyToPresent(p.surface, force)) return;
  force = std::exchange(p.surface.everythingWhenReady, false) || force;
  const bool fresh = TakeNewestFrame(c, p.presentedSequence, p.frame);
  // Nothing to show again before the first frame.
  if (!fresh && (!force || p.presentedSequence == 0)) return;
  if (p.path == PresentPath::kSurface) {
    PresentOnSurface(p.window, p.surface, p.frame, force);
    return;
  }
  const RgbSize size = FrameRgbSize(p.frame);
  p.rgb.resize(static_cast<size_t>(size.width * size.height));
  RenderFrameRgb(p.frame, p.rgb.data());
  PresentWithRenderer(p, p.rgb, size.width, size.height);
}

void PresentOnWindowEvent(SdlPlatform& p, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      PresentFrame(p, true);
      break;
    default:
      break;
  }
}

void DestroyPresenter(SdlPlatform& p) {
  SayPresentTimes(p.surface.times);
  CloseShmPut(p.surface.shm);
  p.surface.shm = nullptr;
  CloseWaylandPut(p.surface.wayland);
  p.surface.wayland = nullptr;
  if (p.texture != nullptr) SDL_DestroyTexture(p.texture);
  p.texture = nullptr;
  if (p.renderer != nullptr) SDL_DestroyRenderer(p.renderer);
  p.renderer = nullptr;
}

}  // namespace merry
