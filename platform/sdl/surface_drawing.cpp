// Drawing on the window surface: the frame numbered, then only the rows that look different
// from what the surface shows converted and scaled (the whole window after it was spoilt).
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/sdl/presenter.h"

namespace {

bool ByteMask(Uint32 mask) {
  return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// 32-bit pixels with each colour a whole byte: the scaler blends them byte by byte.
bool ByteChannels(const SDL_PixelFormat& f) {
  return f.BytesPerPixel == 4 && ByteMask(f.Rmask) && ByteMask(f.Gmask) && ByteMask(f.Bmask) &&
         (f.Amask == 0 || ByteMask(f.Amask));
}

// The colour table in the surface's byte order.
ColourTable SurfaceColours(const ColourTable& rgb, const SDL_PixelFormat& f) {
  ColourTable out{};
  for (size_t k = 0; k < rgb.size(); ++k) {
    const uint32_t c = rgb[k];
    out[k] = ((c >> 16 & 0xFFu) << f.Rshift) | ((c >> 8 & 0xFFu) << f.Gshift) |
             ((c & 0xFFu) << f.Bshift) | f.Amask;
  }
  return out;
}

uint32_t NumbersHeld(const uint8_t* row, size_t width) {
  uint32_t holds = 0;
  for (size_t x = 0; x < width; ++x) holds |= 1u << row[x];
  return holds;
}

// Which source rows look different from what the surface shows: their pixels changed, or they
// hold a number whose colour changed. The numbers each row holds are kept up to date meanwhile.
void FindChangedRows(SurfacePresenter& s) {
  uint32_t changedColours = 0;
  for (size_t k = 0; k < kColourSlots; ++k) {
    if (s.colours[k] != s.drawnColours[k]) changedColours |= 1u << k;
  }
  const auto width = static_cast<size_t>(s.now.width);
  const auto height = static_cast<size_t>(s.now.height);
  s.rowHolds.resize(height);
  s.rowChanged.assign(height, 0);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = &s.now.numbers[y * width];
    const bool pixels = std::memcmp(row, &s.drawn.numbers[y * width], width) != 0;
    if (pixels) s.rowHolds[y] = NumbersHeld(row, width);
    s.rowChanged[y] = pixels || (s.rowHolds[y] & changedColours) != 0 ? 1 : 0;
  }
}

bool OutputRowChanged(const SurfacePresenter& s, size_t r) {
  const auto y = static_cast<size_t>(s.maps.rows.source[r]);
  return s.rowChanged[y] != 0 || (s.maps.rows.weight[r] != 0 && s.rowChanged[y + 1] != 0);
}

// Bands of output rows closer than this are put as one: each band is a request to the server.
constexpr int kBandGap = 8;

// The picture's output rows that changed, as bands of the window.
void FindChangedBands(SurfacePresenter& s) {
  s.bands.clear();
  const PictureGeometry& g = s.maps.picture;
  for (int r = 0; r < g.height; ++r) {
    if (!OutputRowChanged(s, static_cast<size_t>(r))) continue;
    SDL_Rect* last = s.bands.empty() ? nullptr : &s.bands.back();
    if (last != nullptr && g.y + r - (last->y + last->h) <= kBandGap) {
      last->h = g.y + r + 1 - last->y;
    } else {
      s.bands.push_back({g.x, g.y + r, g.width, 1});
    }
  }
}

void DrawEverything(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch, uint32_t black) {
  ScaleFrame(s.maps, s.now.numbers.data(), s.colours, pixels, pitch, s.scratch, true, black);
  const auto width = static_cast<size_t>(s.now.width);
  s.rowHolds.resize(static_cast<size_t>(s.now.height));
  for (size_t y = 0; y < s.rowHolds.size(); ++y) {
    s.rowHolds[y] = NumbersHeld(&s.now.numbers[y * width], width);
  }
  s.bands.clear();
  s.everything = true;
}

void DrawChanges(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch) {
  FindChangedRows(s);
  FindChangedBands(s);
  const int top = s.maps.picture.y;
  for (const SDL_Rect& band : s.bands) {
    ScaleRows(s.maps, s.now.numbers.data(), s.colours, pixels, pitch, s.scratch, band.y - top,
              band.y - top + band.h);
  }
  s.everything = false;
}

// Rare surfaces (16-bit displays): the whole window scaled in 0xRRGGBB, then converted by SDL.
void DrawConverted(SurfacePresenter& s, SDL_Surface* surface, bool everything) {
  const int outW = surface->w, outH = surface->h;
  s.staging.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH));
  s.colours = s.now.rgb;
  ScaleFrame(s.maps, s.now.numbers.data(), s.colours, s.staging.data(), outW, s.scratch, everything,
             0);
  SDL_ConvertPixels(outW, outH, SDL_PIXELFORMAT_RGB888, s.staging.data(), outW * 4,
                    surface->format->format, surface->pixels, surface->pitch);
  s.bands.clear();
  s.everything = true;
}

}  // namespace

bool DrawOnSurface(SurfacePresenter& s, SDL_Surface* surface, const Frame& frame, bool everything) {
  NumberFrame(frame, s.now);
  const int outW = surface->w, outH = surface->h;
  // A new surface has nothing in it, not even the borders.
  everything = everything || surface != s.surface || s.now.mode != s.drawn.mode;
  if (!MapsFit(s.maps, s.now.width, s.now.height, outW, outH)) {
    s.maps = MakeScaleMaps(s.now.width, s.now.height, outW, outH);
    everything = true;
  }
  s.surface = surface;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    s.surface = nullptr;  // nothing known to be drawn
    return false;
  }
  const SDL_PixelFormat& f = *surface->format;
  if (ByteChannels(f)) {
    s.colours = SurfaceColours(s.now.rgb, f);
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    if (everything) {
      DrawEverything(s, pixels, surface->pitch / 4, f.Amask);
    } else {
      DrawChanges(s, pixels, surface->pitch / 4);
    }
  } else {
    DrawConverted(s, surface, everything);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::swap(s.now, s.drawn);
  s.drawnColours = s.colours;
  return true;
}
