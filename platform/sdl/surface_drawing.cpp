// Drawing on the window surface: the frame numbered, then only the tiles of rows that look
// different from what the surface shows converted and scaled (the whole window after it was
// spoilt).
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

// The numbers each tile of source row y holds.
void NoteNumbersHeld(SurfacePresenter& s, size_t y) {
  const ColumnTiles& tiles = s.maps.tiles;
  const auto width = static_cast<size_t>(s.now.width);
  const uint8_t* row = &s.now.numbers[y * width];
  for (int t = 0; t < tiles.count; ++t) {
    const size_t x0 = static_cast<size_t>(t) * static_cast<size_t>(tiles.width);
    const size_t x1 = std::min(x0 + static_cast<size_t>(tiles.width), width);
    s.tileHolds[y * static_cast<size_t>(tiles.count) + static_cast<size_t>(t)] =
        NumbersHeld(row + x0, x1 - x0);
  }
}

// The tiles of source row y that look different from what the surface shows: their pixels
// changed, or they hold a number whose colour changed. The numbers each of its tiles holds are
// kept up to date meanwhile.
uint32_t ChangedTilesOfRow(SurfacePresenter& s, size_t y, uint32_t changedColours) {
  const ColumnTiles& tiles = s.maps.tiles;
  const auto count = static_cast<size_t>(tiles.count);
  const auto width = static_cast<size_t>(s.now.width);
  const uint8_t* row = &s.now.numbers[y * width];
  const uint8_t* before = &s.drawn.numbers[y * width];
  uint32_t changed = 0;
  // Most rows keep their pixels: then only their colours can have changed.
  if (std::memcmp(row, before, width) != 0) {
    for (size_t t = 0; t < count; ++t) {
      const size_t x0 = t * static_cast<size_t>(tiles.width);
      const size_t n = std::min(static_cast<size_t>(tiles.width), width - x0);
      if (std::memcmp(row + x0, before + x0, n) != 0) changed |= 1u << t;
    }
    NoteNumbersHeld(s, y);
  }
  const uint32_t* holds = &s.tileHolds[y * count];
  for (size_t t = 0; t < count; ++t) {
    if ((holds[t] & changedColours) != 0) changed |= 1u << t;
  }
  // A tile whose last column blends with the next tile's first changes with it.
  return changed | ((changed >> 1) & tiles.blendsIntoNext);
}

// Which tiles of which source rows look different from what the surface shows.
void FindChangedTiles(SurfacePresenter& s) {
  uint32_t changedColours = 0;
  for (size_t k = 0; k < kColourSlots; ++k) {
    if (s.colours[k] != s.drawnColours[k]) changedColours |= 1u << k;
  }
  const auto height = static_cast<size_t>(s.now.height);
  s.rowChanged.assign(height, 0);
  for (size_t y = 0; y < height; ++y) s.rowChanged[y] = ChangedTilesOfRow(s, y, changedColours);
}

// The tiles of output row r that changed.
uint32_t OutputRowChanged(const SurfacePresenter& s, size_t r) {
  const auto y = static_cast<size_t>(s.maps.rows.source[r]);
  return s.rowChanged[y] | (s.maps.rows.weight[r] != 0 ? s.rowChanged[y + 1] : 0);
}

// Each stretch of output rows whose tiles changed alike, in rectangles of neighbouring tiles:
// the parts of the window to draw and to put.
void FindChangedBands(SurfacePresenter& s) {
  s.bands.clear();
  s.bandTiles.clear();
  const PictureGeometry& g = s.maps.picture;
  const ColumnTiles& tiles = s.maps.tiles;
  int r = 0;
  while (r < g.height) {
    const uint32_t mask = OutputRowChanged(s, static_cast<size_t>(r));
    int end = r + 1;
    while (end < g.height && OutputRowChanged(s, static_cast<size_t>(end)) == mask) ++end;
    for (int t = 0; t < tiles.count;) {
      if ((mask >> t & 1u) == 0) {
        ++t;
        continue;
      }
      int last = t + 1;
      while (last < tiles.count && (mask >> last & 1u) != 0) ++last;
      const int x0 = tiles.firstColumn[static_cast<size_t>(t)];
      const int x1 = tiles.firstColumn[static_cast<size_t>(last)];
      s.bands.push_back({g.x + x0, g.y + r, x1 - x0, end - r});
      s.bandTiles.push_back({t, last});
      t = last;
    }
    r = end;
  }
}

void DrawEverything(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch, uint32_t black) {
  ScaleFrame(s.maps, s.now.numbers.data(), s.colours, pixels, pitch, s.scratch, true, black);
  s.tileHolds.resize(static_cast<size_t>(s.now.height) * static_cast<size_t>(s.maps.tiles.count));
  for (size_t y = 0; y < static_cast<size_t>(s.now.height); ++y) NoteNumbersHeld(s, y);
  s.bands.clear();
  s.everything = true;
}

void DrawChanges(SurfacePresenter& s, uint32_t* pixels, ptrdiff_t pitch) {
  FindChangedTiles(s);
  FindChangedBands(s);
  const int top = s.maps.picture.y;
  for (size_t k = 0; k < s.bands.size(); ++k) {
    const SDL_Rect& band = s.bands[k];
    ScaleRows(s.maps, s.now.numbers.data(), s.colours, pixels, pitch, s.scratch, band.y - top,
              band.y - top + band.h, s.bandTiles[k].first, s.bandTiles[k].second);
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
