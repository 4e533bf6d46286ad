// The picture's fit to the window and the CPU scaler of the window-surface presenter. Both
// presenters show the same picture: the largest 4:3 rectangle of the window, black around it,
// the frame enlarged by whole factors (sharp), then fitted smoothly (two taps, blended only
// where two enlarged pixels meet). No SDL here: the scaler works on 32-bit pixels of any
// byte-channel order.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merry {

// Beyond this the picture stops growing (centred, black around), so that a huge window costs
// no more than a large screen.
inline constexpr int kMaxPictureWidth = 8192;
inline constexpr int kMaxPictureHeight = 6144;
inline constexpr int kMaxEnlargedSide = 8192;  // of the whole-factor enlargement
// A window larger than this is not drawn at all: its pixels alone would take gigabytes.
inline constexpr int64_t kMaxOutputPixels = int64_t{8192} * 8192;
inline bool OutputTooLarge(int width, int height) {
  return static_cast<int64_t>(width) * height > kMaxOutputPixels;
}

struct PictureGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in the output
  int enlargeX = 1, enlargeY = 1;           // the whole factors before the smooth fit
};

// The picture of a sourceWidth x sourceHeight frame in an outWidth x outHeight output; the
// enlargement stays within maxEnlargedWidth x maxEnlargedHeight.
PictureGeometry FitPicture(int sourceWidth, int sourceHeight, int outWidth, int outHeight,
                           int maxEnlargedWidth = kMaxEnlargedSide,
                           int maxEnlargedHeight = kMaxEnlargedSide);

// One axis of the fit: for each output pixel, the source pixel of its first tap and the weight
// (of 256) of the second, the next source pixel; weight 0 takes the first alone.
struct ScaleAxis {
  std::vector<int32_t> source;
  std::vector<int32_t> next;  // the second tap: source + 1, or source itself at the edge
  std::vector<uint16_t> weight;
};
ScaleAxis MakeScaleAxis(int sourceCount, int enlarge, int outCount);

// A row's columns as runs: `solid` columns of one source pixel, then, when `weight` is not 0,
// one column blending it with the next source pixel.
struct ColumnRun {
  int32_t source = 0;
  uint16_t solid = 0;
  uint16_t weight = 0;
};
std::vector<ColumnRun> MakeColumnRuns(const ScaleAxis& columns);

// The picture's columns in tiles of whole source columns, so that a frame whose changes lie in
// a few places is drawn there only. A tile is a character cell wide: what turns colour at the
// menu is mostly words, and a wider tile drew and put three times the pixels that turned.
inline constexpr int kMostTiles = 128;
inline constexpr int kLeastTileWidth = 8;

// A set of tiles, a bit each.
struct TileBits {
  static constexpr int kWords = kMostTiles / 64;
  std::array<uint64_t, kWords> words{};

  void Set(int t) { words[static_cast<size_t>(t / 64)] |= uint64_t{1} << (t % 64); }
  bool operator==(const TileBits&) const = default;
  TileBits& operator|=(const TileBits& o) {
    for (int k = 0; k < kWords; ++k)
      words[static_cast<size_t>(k)] |= o.words[static_cast<size_t>(k)];
    return *this;
  }
  friend TileBits operator|(TileBits a, const TileBits& b) { return a |= b; }
  friend TileBits operator&(TileBits a, const TileBits& b) {
    for (int k = 0; k < kWords; ++k)
      a.words[static_cast<size_t>(k)] &= b.words[static_cast<size_t>(k)];
    return a;
  }
  // The tiles whose next tile is in the set.
  TileBits Before() const {
    TileBits b;
    for (int k = 0; k < kWords; ++k) {
      const auto at = static_cast<size_t>(k);
      b.words[at] = words[at] >> 1 | (k + 1 < kWords ? words[at + 1] << 63 : 0);
    }
    return b;
  }
  // The first tile from t on that is in the set, or kMostTiles.
  int FirstIn(int t) const { return Find(t, 0); }
  // The first tile from t on that is not in it, or kMostTiles.
  int FirstOut(int t) const { return Find(t, ~uint64_t{0}); }

 private:
  int Find(int t, uint64_t flip) const {
    while (t < kMostTiles) {
      const uint64_t from = (words[static_cast<size_t>(t / 64)] ^ flip) >> (t % 64);
      if (from != 0) return t + std::countr_zero(from);
      t = (t / 64 + 1) * 64;
    }
    return kMostTiles;
  }
};

struct ColumnTiles {
  int width = 1;  // source columns a tile
  int count = 0;
  std::vector<int32_t> firstColumn;  // count + 1: the picture's output column each tile begins at
  std::vector<int32_t> firstRun;     // count + 1: the column run each tile begins at
  TileBits blendsIntoNext;           // tile t's last output column takes from tile t + 1
};

// Worked out when the window's or the frame's size changes.
struct ScaleMaps {
  int sourceWidth = 0, sourceHeight = 0;
  int outWidth = 0, outHeight = 0;
  PictureGeometry picture;
  ScaleAxis columns, rows;
  std::vector<ColumnRun> runs;  // the columns, as the rows are built
  ColumnTiles tiles;
};
ScaleMaps MakeScaleMaps(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
bool MapsFit(const ScaleMaps& m, int sourceWidth, int sourceHeight, int outWidth, int outHeight);

// The source of the scaler: one colour number a pixel, and the colour of each number in the
// output's format. Numbers 0..15 are the frame's attributes (or, on the text screen, the standard
// colours); the last one is the line input's cursor, which is no attribute.
inline constexpr size_t kColourSlots = 17;
inline constexpr uint8_t kCursorSlot = 16;
using ColourTable = std::array<uint32_t, kColourSlots>;

// Rows of output reused from frame to frame.
struct ScaleScratch {
  std::vector<uint32_t> rowA, rowB;
};

// Blends two rows of pixels byte by byte, `weight` (0..256) of the second.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t count, uint32_t weight);

// Sets the outside of the picture to `black`.
void FillBorders(const ScaleMaps& m, uint32_t* out, ptrdiff_t pitch, uint32_t black);
// Scales the picture's output rows first..end-1 (counted from the picture's top) of `source`
// (sourceWidth x sourceHeight colour numbers, each below kColourSlots) into `out` (outWidth x
// outHeight, `pitch` pixels a row), in the columns of tiles firstTile..endTile-1 (all of them by
// default). Each distinct output row is built once; rows that repeat are copied.
void ScaleRows(const ScaleMaps& m, const uint8_t* source, const ColourTable& colours, uint32_t* out,
               ptrdiff_t pitch, ScaleScratch& scratch, int first, int end, int firstTile = 0,
               int endTile = kMostTiles);
// The whole picture; with `fillBorders` the outside of the picture too.
void ScaleFrame(const ScaleMaps& m, const uint8_t* source, const ColourTable& colours,
                uint32_t* out, ptrdiff_t pitch, ScaleScratch& scratch, bool fillBorders,
                uint32_t black);

// Mixes two pixels byte by byte, `weight` (0..256) of the second.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const uint32_t ag =
      ((((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  return rb | (ag << 8);
}

}  // namespace merry
