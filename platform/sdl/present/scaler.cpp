// The picture's fit and the CPU scaler: maps worked out once per size, then per frame a pass
// over the distinct output rows.
#include "platform/sdl/present/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace merry {

// Fits a 4:3 picture into an output and scales frames of colour numbers into it on the CPU.
// MakeScaleMaps turns the four sizes into a rectangle, a tap and weight for each output column and
// row, runs of equal columns, and tiles that cut the columns into ranges. ScaleRows walks down the
// output rows, expanding source rows through the runs and the colour table, blending two expanded
// rows where the weight is not 0 and copying rows that repeat. The maps must match the frame and
// output passed in, because their indices are used without bounds checks.
PictureGeometry FitPicture(int sourceWidth, int sourceHeight, int outWidth, int outHeight,
                           int maxEnlargedWidth, int maxEnlargedHeight) {
  PictureGeometry g;
  int w = outWidth;
  int h = static_cast<int>(static_cast<int64_t>(outWidth) * 3 / 4);
  // Full width is tried first, and full height is taken when that is too tall: 1920 x 1080 would
  // need 1440 rows, so the picture becomes 1440 x 1080 at x = 240.
  if (h > outHeight) {
    h = outHeight;
    w = static_cast<int>(static_cast<int64_t>(outHeight) * 4 / 3);
  }
  if (w > kMaxPictureWidth || h > kMaxPictureHeight) {
    w = kMaxPictureWidth;
    h = kMaxPictureHeight;
  }
  g.width = std::max(w, 0);
  g.height = std::max(h, 0);
  g.x = (outWidth - g.width) / 2;
  g.y = (outHeight - g.height) / 2;
  if (sourceWidth <= 0 || sourceHeight <= 0) return g;
  // Whole factors that reach the picture's size, so that the smooth fit only ever shrinks a
  // little; within what the enlargement may take.
  const auto factor = [](int picture, int source, int most) {
    // Rounds up: a width of 1440 from 320 gives (1440 + 319) / 320 = 5, so 1600 enlarged columns
    // shrink to 1440. The inner max keeps the clamp's bounds in order when the source is larger
    // than `most`.
    const int wanted = (picture + source - 1) / source;
    return std::clamp(wanted, 1, std::max(1, most / source));
  };
  g.enlargeX = factor(g.width, sourceWidth, maxEnlargedWidth);
  g.enlargeY = factor(g.height, sourceHeight, maxEnlargedHeight);
  return g;
}

ScaleAxis MakeScaleAxis(int sourceCount, int enlarge, int outCount) {
  ScaleAxis axis;
  const size_t n = static_cast<size_t>(std::max(outCount, 0));
  axis.source.resize(n);
  axis.next.resize(n);
  axis.weight.resize(n);
  const int64_t enlarged = static_cast<int64_t>(sourceCount) * enlarge;
  for (size_t i = 0; i < n; ++i) {
    // As a linear filter samples the enlarged picture: at the output pixel's centre, between
    // the two nearest enlarged pixels, clamped at the edges.
    const double at = std::max(
        0.0, (static_cast<double>(i) + 0.5) * static_cast<double>(enlarged) / outCount - 0.5);
    const auto left = static_cast<int64_t>(std::floor(at));
    const int64_t right = std::min(left + 1, enlarged - 1);
    // Dividing by the factor turns enlarged pixels back into source pixels. With 320 source
    // pixels, factor 5 and 1440 outputs, output 4 samples at 4.5, between enlarged pixels 4 and 5:
    // source pixels 0 and 1, weight 128. Output 3 samples at about 3.39, where both neighbours are
    // source pixel 0, so it stays sharp.
    const auto first = static_cast<int32_t>(std::min(left, enlarged - 1) / enlarge);
    const auto second = static_cast<int32_t>(right / enlarge);
    const auto weight = static_cast<int>(std::lround((at - static_cast<double>(left)) * 256));
    if (second == first || weight == 0) {
      axis.source[i] = first;
      axis.weight[i] = 0;
    } else if (weight >= 256) {
      // Rounding can bring the weight to a full 256; the second pixel alone is then the same
      // result, and storing it with weight 0 lets it count as a solid column.
      axis.source[i] = second;
      axis.weight[i] = 0;
    } else {
      axis.source[i] = first;
      axis.weight[i] = static_cast<uint16_t>(weight);
    }
    axis.next[i] = std::min(axis.source[i] + 1, sourceCount - 1);
  }
  return axis;
}

// Each pass takes at least one column, solid or blended, so the loop ends. A stretch longer than
// `solid` can count goes on in another run of the same source pixel. In the 320 to 1440 case the
// first runs are source 0 with 4 solid columns and weight 128, then source 1 with 4 solid columns
// and weight 0.
std::vector<ColumnRun> MakeColumnRuns(const ScaleAxis& columns) {
  std::vector<ColumnRun> runs;
  const size_t n = columns.source.size();
  for (size_t x = 0; x < n;) {
    ColumnRun run;
    run.source = columns.source[x];
    while (x < n && columns.source[x] == run.source && columns.weight[x] == 0 &&
           run.solid < UINT16_MAX) {
      ++run.solid;
      ++x;
    }
    if (x < n && columns.source[x] == run.source && columns.weight[x] != 0) {
      run.weight = columns.weight[x];
      ++x;
    }
    runs.push_back(run);
  }
  return runs;
}

namespace {

ColumnTiles MakeColumnTiles(int sourceWidth, const ScaleAxis& columns,
                            const std::vector<ColumnRun>& runs) {
  ColumnTiles t;
  // Rounding the width up keeps the count within kMostTiles, so each tile has its bit in TileBits:
  // 320 source columns make 40 tiles of 8, and 1280 make 128 tiles of 10.
  t.width = std::max(kLeastTileWidth, (sourceWidth + kMostTiles - 1) / kMostTiles);
  t.count = std::max(0, (sourceWidth + t.width - 1) / t.width);
  const auto width = static_cast<int32_t>(columns.source.size());
  int32_t x = 0;
  int32_t run = 0;
  // One forward pass is enough because the source indices never decrease. A run has a single
  // source pixel, so a tile's first run starts exactly at its first column. The extra entry at
  // `count` closes the last tile, letting a range of tiles be read as two lookups.
  for (int k = 0; k <= t.count; ++k) {
    const int32_t begins = k * t.width;
    while (x < width && columns.source[static_cast<size_t>(x)] < begins) ++x;
    while (run < static_cast<int32_t>(runs.size()) &&
           runs[static_cast<size_t>(run)].source < begins) {
      ++run;
    }
    t.firstColumn.push_back(k == t.count ? width : x);
    t.firstRun.push_back(k == t.count ? static_cast<int32_t>(runs.size()) : run);
  }
  for (int k = 0; k + 1 < t.count; ++k) {
    const int32_t last = t.firstColumn[static_cast<size_t>(k + 1)] - 1;
    // A blended column belongs to the tile of its first tap, so it also depends on a source column
    // past that tile's end. The last tile has no next one and is left out.
    if (last >= 0 && columns.weight[static_cast<size_t>(last)] != 0) t.blendsIntoNext.Set(k);
  }
  return t;
}

}  // namespace

ScaleMaps MakeScaleMaps(int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
  ScaleMaps m;
  m.sourceWidth = sourceWidth;
  m.sourceHeight = sourceHeight;
  m.outWidth = outWidth;
  m.outHeight = outHeight;
  // The order matters: the axes need the picture's size and factors, the runs need the columns,
  // and the tiles need both.
  m.picture = FitPicture(sourceWidth, sourceHeight, outWidth, outHeight);
  m.columns = MakeScaleAxis(sourceWidth, m.picture.enlargeX, m.picture.width);
  m.rows = MakeScaleAxis(sourceHeight, m.picture.enlargeY, m.picture.height);
  m.runs = MakeColumnRuns(m.columns);
  m.tiles = MakeColumnTiles(sourceWidth, m.columns, m.runs);
  return m;
}

bool MapsFit(const ScaleMaps& m, int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
  // The four sizes are the only inputs of MakeScaleMaps, so comparing them is enough to know
  // whether the maps can be reused.
  return m.sourceWidth == sourceWidth && m.sourceHeight == sourceHeight && m.outWidth == outWidth &&
         m.outHeight == outHeight;
}

void FillBorders(const ScaleMaps& m, uint32_t* out, ptrdiff_t pitch, uint32_t black) {
  const PictureGeometry& g = m.picture;
  const auto width = static_cast<size_t>(m.outWidth);
  for (int y = 0; y < m.outHeight; ++y) {
    uint32_t* row = out + y * pitch;
    if (y < g.y || y >= g.y + g.height) {
      std::fill_n(row, width, black);
      continue;
    }
    std::fill_n(row, static_cast<size_t>(g.x), black);
    // The right side takes what is left over, including the odd pixel that halving dropped from
    // g.x.
    std::fill_n(row + g.x + g.width, static_cast<size_t>(m.outWidth - g.x - g.width), black);
  }
}

void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t count, uint32_t weight) {
  // Byte by byte in 16 bits, which the compiler turns into wide vector arithmetic.
  const auto* from = reinterpret_cast<const uint8_t*>(a);
  const auto* to = reinterpret_cast<const uint8_t*>(b);
  auto* mixed = reinterpret_cast<uint8_t*>(out);
  const auto keep = static_cast<uint16_t>(256 - weight);
  const auto take = static_cast<uint16_t>(weight);
  for (size_t i = 0; i < count * 4; ++i) {
    // The sum is at most 255 * 256 = 65280, so it fits 16 bits. Weight 0 gives back the first row
    // exactly and 256 the second; at 128, bytes 100 and 200 give 38400 >> 8 = 150.
    mixed[i] = static_cast<uint8_t>(static_cast<uint16_t>(from[i] * keep + to[i] * take) >> 8);
  }
}

namespace {

// A source row through the colour table, across by the column runs: each run repeats one
// colour, and mixes it with the next where the fit is not whole.
void ExpandRow(const ColumnRun* runs, const ColumnRun* end, const uint8_t* source,
               const ColourTable& table, uint32_t* out) {
  for (const ColumnRun* at = runs; at != end; ++at) {
    const ColumnRun& run = *at;
    const uint8_t number = source[run.source];
    const uint32_t a = table[number];
    for (uint16_t k = 0; k < run.solid; ++k) *out++ = a;
    if (run.weight != 0) {
      // MakeScaleAxis leaves a weight only where the two taps are different source pixels, so the
      // next one is still inside the row.
      const uint8_t next = source[run.source + 1];
      *out++ = next == number ? a : BlendPixels(a, table[next], run.weight);
    }
  }
}

// The source rows last expanded, each in an output row (which stays as it is) or in a scratch
// row. Output rows go down the picture, so a source row is expanded once.
struct HeldRows {
  struct Held {
    // -1 marks an empty entry: it matches no real source row, and being the lowest it is replaced
    // first.
    int32_t y = -1;
    const uint32_t* pixels = nullptr;
  };
  Held held[2];

  const uint32_t* Find(int32_t y) const {
    for (const Held& h : held) {
      if (h.y == y) return h.pixels;
    }
    return nullptr;
  }
  void Keep(int32_t y, const uint32_t* pixels) {
    for (Held& h : held) {
      // An entry whose buffer has just been refilled must be dropped, or Find would hand out
      // another row's pixels under the old number.
      if (h.pixels == pixels) h = {};  // overwritten now
    }
    Held& older = held[0].y < held[1].y ? held[0] : held[1];
    older = {y, pixels};
  }
};

// Rows are built in the columns x0..x1-1 of the picture (those of runs firstRun..endRun-1) only;
// pointers to rows are to their column 0.
struct RowSource {
  const ScaleMaps& m;
  const uint8_t* source;
  const ColourTable& colours;
  ScaleScratch& scratch;
  HeldRows held;
  size_t x0, x1;
  const ColumnRun* firstRun;
  const ColumnRun* endRun;

  const uint32_t* Expanded(int32_t y, uint32_t* into) {
    // The row may already be held in another buffer, so callers must use the returned pointer and
    // not assume that `into` was filled.
    if (const uint32_t* done = held.Find(y)) return done;
    ExpandRow(firstRun, endRun, source + static_cast<ptrdiff_t>(y) * m.sourceWidth, colours,
              into + x0);
    held.Keep(y, into);
    return into;
  }
  uint32_t* ScratchBesides(const uint32_t* kept) {
    // Avoids the scratch row that holds the other tap, which would otherwise be overwritten before
    // the blend. If `kept` is null or an output row, rowA is free to use.
    return kept == scratch.rowA.data() ? scratch.rowB.data() : scratch.rowA.data();
  }
};

// An output row that falls on one source row.
void SharpRow(RowSource& from, int32_t y, uint32_t* row) {
  const uint32_t* done = from.held.Find(y);
  if (done != nullptr) {
    std::memcpy(row + from.x0, done + from.x0, (from.x1 - from.x0) * sizeof(uint32_t));
  } else {
    from.Expanded(y, row);
  }
}

// An output row between source rows y and y + 1.
void BlendedRow(RowSource& from, int32_t y, uint16_t weight, uint32_t* row) {
  const uint32_t* a = from.held.Find(y);
  const uint32_t* b = from.held.Find(y + 1);
  // For 200 source rows fitted to 1080, output row 0 holds source row 0 when output row 5 needs
  // rows 0 and 1. Row 0 is found there, row 1 is expanded into rowA, and they mix at weight 156;
  // output row 6 then copies source row 1 from rowA.
  if (a == nullptr) a = from.Expanded(y, from.ScratchBesides(b));
  if (b == nullptr) b = from.Expanded(y + 1, from.ScratchBesides(a));
  BlendRows(a + from.x0, b + from.x0, row + from.x0, from.x1 - from.x0, weight);
}

}  // namespace

void ScaleRows(const ScaleMaps& m, const uint8_t* source, const ColourTable& colours, uint32_t* out,
               ptrdiff_t pitch, ScaleScratch& scratch, int first, int end, int firstTile,
               int endTile) {
  const PictureGeometry& g = m.picture;
  const auto width = static_cast<size_t>(g.width);
  const ColumnTiles& tiles = m.tiles;
  firstTile = std::max(firstTile, 0);
  endTile = std::min(endTile, tiles.count);
  if (width == 0 || g.height == 0 || firstTile >= endTile) return;
  // Both are sized before any pointer to them is held, since resizing later could move the pixels
  // that HeldRows points to.
  scratch.rowA.resize(width);
  scratch.rowB.resize(width);
  const auto tile = [](const std::vector<int32_t>& at, int k) {
    return static_cast<size_t>(at[static_cast<size_t>(k)]);
  };
  RowSource from{m,
                 source,
                 colours,
                 scratch,
                 {},
                 tile(tiles.firstColumn, firstTile),
                 tile(tiles.firstColumn, endTile),
                 m.runs.data() + tile(tiles.firstRun, firstTile),
                 m.runs.data() + tile(tiles.firstRun, endTile)};
  const size_t span = from.x1 - from.x0;
  uint32_t* top = out + static_cast<ptrdiff_t>(g.y) * pitch + g.x;
  const int last = std::min(end, g.height);
  for (int r = std::max(first, 0); r < last; ++r) {
    uint32_t* row = top + static_cast<ptrdiff_t>(r) * pitch;
    const auto at = static_cast<size_t>(r);
    const int32_t y = m.rows.source[at];
    const uint16_t weight = m.rows.weight[at];
    // The same source row and weight give the same pixels, so the row just above is copied, and
    // only in the chosen columns: the rest of the row may not have been drawn in this call.
    if (r > first && y == m.rows.source[at - 1] && weight == m.rows.weight[at - 1]) {
      std::memcpy(row + from.x0, row - pitch + from.x0, span * sizeof(uint32_t));  // repeats
    } else if (weight == 0) {
      SharpRow(from, y, row);
    } else {
      BlendedRow(from, y, weight, row);
    }
  }
}

void ScaleFrame(const ScaleMaps& m, const uint8_t* source, const ColourTable& colours,
                uint32_t* out, ptrdiff_t pitch, ScaleScratch& scratch, bool fillBorders,
                uint32_t black) {
  // ScaleRows writes only inside the picture, so the borders need filling only when the output
  // does not already hold them.
  if (fillBorders) FillBorders(m, out, pitch, black);
  ScaleRows(m, source, colours, out, pitch, scratch, 0, m.picture.height);
}

}  // namespace merry
