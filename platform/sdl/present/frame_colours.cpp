// Frames numbered for the scaler: graphics pixels keep their attribute, the palette goes into the
// colour table; the text screen is drawn in standard colour numbers.
#include "platform/sdl/present/frame_colours.h"

#include <algorithm>

#include "console/glyphs.h"

namespace merry {

namespace {

void NumberText(const Frame& f, NumberedFrame& out) {
  for (size_t k = 0; k < 16; ++k) out.rgb[k] = kStandardColours[k];
  out.rgb[kCursorSlot] = kStandardColours[15];
  const int width = out.width;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < f.columns; ++column) {
      const TextCell& cell = f.cells[static_cast<size_t>(row * f.columns + column)];
      const auto ink = static_cast<uint8_t>(cell.foreground & 15);
      const auto paper = static_cast<uint8_t>(cell.background & 7);
      const bool cursorHere =
          f.cursorShown && f.cursorRow == row + 1 && f.cursorColumn == column + 1;
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = kGlyphs8x16[cell.code][y];
        const bool underline = cursorHere && y >= 13 && y <= 14;
        uint8_t* line = &out.numbers[static_cast<size_t>((row * 16 + y) * width + column * 8)];
        for (int x = 0; x < 8; ++x) line[x] = (underline || (bits & (0x80 >> x))) ? ink : paper;
      }
    }
  }
}

void NumberGraphics(const Frame& f, NumberedFrame& out) {
  for (size_t k = 0; k < 16; ++k) out.rgb[k] = kStandardColours[f.palette[k] & 15];
  out.rgb[kCursorSlot] = kStandardColours[15];
  const size_t count = std::min(f.pixels.size(), out.numbers.size());
  // Through plain pointers: a store through the vector's own bytes could otherwise change the
  // vector, which stops the compiler from vectorising the loop.
  const uint8_t* from = f.pixels.data();
  uint8_t* to = out.numbers.data();
  for (size_t i = 0; i < count; ++i) to[i] = from[i] & 15;
  std::fill(to + count, to + out.numbers.size(), uint8_t{0});
  if (!f.cursorShown) return;
  // The line input's cursor: a bar under the input cell in the text colour's brightest look.
  const int y0 = (f.cursorRow - 1) * 8 + 7;
  const int x0 = (f.cursorColumn - 1) * 8;
  if (y0 < 0 || y0 >= f.height) return;
  for (int x = std::max(x0, 0); x < x0 + 8 && x < f.width; ++x) {
    out.numbers[static_cast<size_t>(y0 * f.width + x)] = kCursorSlot;
  }
}

}  // namespace

void NumberFrame(const Frame& f, NumberedFrame& out) {
  const RgbSize size = FrameRgbSize(f);
  out.mode = f.mode;
  out.width = size.width;
  out.height = size.height;
  // Every number is written below: no need to clear them first.
  out.numbers.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  if (f.mode == 0) {
    NumberText(f, out);
  } else {
    NumberGraphics(f, out);
  }
}

}  // namespace merry
