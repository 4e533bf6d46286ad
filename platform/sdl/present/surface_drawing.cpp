// Drawing on the window surface: the frame numbered, then only the tiles of rows that look
// different from what the surface shows converted and scaled (the whole window after it was
// spoilt).
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/sdl/present/presenter.h"

namespace merry {

namespace {

// A tile or two that did not change between two that did are drawn with them: cheaper than one
// band more.
constexpr int kTilesBridged = 2;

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

// Which tiles of source row y hold each number: what a change of colours redraws.
void NoteHolders(SurfacePresenter& s, size_t y) {
  const ColumnTiles& tiles = s.maps.tiles;
  const auto width = static_cast<size_t>(s.shown.width);
  const uint8_t* row = &s.shown.numbers[y * width];
  TileBits* holders = &s.holders[y * kColourSlots];
  std::fill_n(holders, kColourSlots, TileBits{});
  for (int t = 0; t < tiles.count; ++t) {
    const size_t x0 = static_cast<size_t>(t) * static_cast<size_t>(tiles.width);
    const size_t x1 = std::min(x0 + static_cast<size_t>(tiles.width), width);
    for (uint32_t held = NumbersHeld(row + x0, x1 - x0); held != 0; held &= held - 1) {
      holders[std::countr_zero(held)].Set(t);
    }
  }
}

void NoteAllHolders(SurfacePresenter& s) {
  s.holders.resize(static_cast<size_t>(s.shown.height) * kColourSlots);
  for (size_t y = 0; y < static_cast<size_t>(s.shown.height); ++y) NoteHolders(s, y);
}

// The tiles of source row y whose pixels are not those shown before.
TileBits TilesWithNewPixels(SurfacePresenter& s, size_t y) {
  const ColumnTiles& tiles = s.maps.tiles;
  const auto width = static_cast<size_t>(s.shown.width);
  const uint8_t* row = &s.shown.numbers[y * width];
  const uint8_t* before = &s.before.numbers[y * width];
  TileBits changed;
  // Most rows keep their pixels.
  if (std::memcmp(row, before, width) == 0) return changed;
  for (int t = 0; t < tiles.count; ++t) {
    const size_t x0 = static_cast<size_t>(t) * static_cast<size_t>(tiles.width);
    const size_t n = std::min(static_cast<size_t>(tiles.width), width - x0);
    if (std::memcmp(row + x0, before + x0, n) != 0) changed.Set(t);
  }
  NoteHolders(s, y);
  return changed;
}

// Which tiles of which source rows look different from what the surface shows: those whose
// pixels changed, and those that hold a number whose colour changed.
void FindChangedTiles(SurfacePresenter& s) {
  uint32_t changedColours = 0;
  for (size_t k = 0; k < kColourSlots; ++k) {
    if (s.colours[k] != s.drawnColours[k]) changedColours |= 1u << k;
  }
  const auto height = static_cast<size_t>(s.shown.height);
  s.rowChanged.resize(height);
  const TileBits& blends = s.maps.tiles.blendsIntoNext;
  for (size_t y = 0; y < height; ++y) {
    TileBits changed = TilesWithNewPixels(s, y);
    const TileBits* holders = &s.holders[y * kColourSlots];
    for (uint32_t c = changedColours; c != 0; c &= c - 1) changed |= holders[std::countr_zero(c)];
    // A tile whose last column blends with the next tile's first changes with it.
    s.rowChanged[y] = changed | (changed.Before() & blends);
  }
}

// The tiles of output row r that changed.
TileBits OutputRowChanged(const SurfacePresenter& s, size_t r) {
  const auto y = static_cast<size_t>(s.maps.rows.source[r]);
  return s.maps.rows.weight[r] != 0 ? s.rowChanged[y] | s.rowChanged[y + 1] : s.rowChanged[y];
}

// Each stretch of output rows whose tiles changed alike, in rectangles of neighbouring tiles:
// the parts of the window to draw.
void FindChangedBands(SurfacePresenter& s) {
  s.bands.clear();
  s.bandTiles.clear();
  const PictureGeometry& g = s.maps.picture;
  const ColumnTiles& tiles = s.maps.tiles;
  int r = 0;
  while (r < g.height) {
    const TileBits mask = OutputRowChanged(s, static_cast<size_t>(r));
    int end = r + 1;
    while (end < g.height && OutputRowChanged(s, static_cast<size_t>(end)) == mask) ++end;
    for (int t = mask.FirstIn(0); t < tiles.count;) {
      int last = std::min(mask.FirstOut(t), tiles.count);
      for (int next = mask.FirstIn(last); next < tiles.count && next - last <= kTilesBridged;
           next = mask.FirstIn(last)) {
        last = std::min(mask.FirstOut(next), tiles.count);
      }
      const int x0 = tiles.firstColumn[static_cast<size_t>(t)];
      const int x1 = tiles.firstColumn[static_cast<size_t>(last)];
      s.bands.push_back({g.x + x0, g.y + r, x1 - x0, end - r});
      s.bandTiles.emplace_back(t, last);
      t = mask.FirstIn(last);
    }
    r = end;
  }
}

void DrawEverything(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch, uint32_t black) {
  ScaleFrame(s.maps, s.shown.numbers.data(), s.colours, pixels, pitch, s.scratch, true, black);
  NoteAllHolders(s);
  s.bands.clear();
  s.everything = true;
}

void DrawChanges(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch) {
  FindChangedTiles(s);
  FindChangedBands(s);
  const int top = s.maps.picture.y;
  for (size_t k = 0; k < s.bands.size(); ++k) {
    const SDL_Rect& band = s.bands[k];
    ScaleRows(s.maps, s.shown.numbers.data(), s.colours, pixels, pitch, s.scratch, band.y - top,
              band.y - top + band.h, s.bandTiles[k].first, s.bandTiles[k].second);
  }
  s.everything = false;
}

// Rare surfaces (16-bit displays): the whole window scaled in 0xRRGGBB, then converted by SDL.
void DrawConverted(SurfacePresenter& s, SDL_Surface* surface, bool everything) {
  const int outW = surface->w, outH = surface->h;
  s.staging.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH));
  s.colours = s.shown.rgb;
  ScaleFrame(s.maps, s.shown.numbers.data(), s.colours, s.staging.data(), outW, s.scratch,
             everything, 0);
  SDL_ConvertPixels(outW, outH, SDL_PIXELFORMAT_RGB888, s.staging.data(), outW * 4,
                    surface->format->format, surface->pixels, surface->pitch);
  s.bands.clear();
  s.everything = true;
}

}  // namespace

bool DrawOnSurface(SurfacePresenter& s, SDL_Surface* surface, const Frame& frame, bool everything) {
  // What the surface shows goes to s.before, to be compared with.
  std::swap(s.shown, s.before);
  NumberFrame(frame, s.shown);
  const int outW = surface->w, outH = surface->h;
  // A new surface has nothing in it, not even the borders.
  everything = everything || surface != s.surface || s.shown.mode != s.before.mode;
  if (!MapsFit(s.maps, s.shown.width, s.shown.height, outW, outH)) {
    s.maps = MakeScaleMaps(s.shown.width, s.shown.height, outW, outH);
    everything = true;
  }
  s.surface = surface;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    s.surface = nullptr;  // nothing known to be drawn
    return false;
  }
  const SDL_PixelFormat& f = *surface->format;
  if (ByteChannels(f)) {
    s.colours = SurfaceColours(s.shown.rgb, f);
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
  s.drawnColours = s.colours;
  return true;
}

}  // namespace merry
