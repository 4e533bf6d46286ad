// Reads text back from the screen, for the tests that check what a run showed: the cells of the
// text screen, or in the graphics modes the characters recognised from their glyphs (a cell that
// is no glyph in one colour reads as '?'). The program itself never reads its screen back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/glyphs.h"

namespace merry {

namespace test_support {

inline char RecogniseCell(const Display& d, int page, int row, int column) {
  const auto& pixels = d.pages[static_cast<size_t>(page)];
  uint8_t bits[8] = {};
  uint8_t ink = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t a = pixels[static_cast<size_t>(((row - 1) * d.cellHeight + y) * d.width +
                                                   (column - 1) * 8 + x)];
      if (a == 0) continue;
      if (ink != 0 && a != ink) return '?';
      ink = a;
      bits[y] = static_cast<uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  for (int code = 0; code < 256; ++code) {
    bool same = true;
    for (int y = 0; y < 8 && same; ++y) same = kGlyphs8x8[code][y] == bits[y];
    if (same) return static_cast<char>(code == 0 ? ' ' : code);
  }
  return '?';
}

// The characters of text row `row` of the shown page, as last written.
inline std::string ReadScreenText(const Console& c, int row) {
  const Display& d = c.display;
  std::string text;
  for (int column = 1; column <= d.columns; ++column) {
    if (d.mode == 0) {
      text += static_cast<char>(CellAt(c, row, column).code);
    } else {
      text += RecogniseCell(d, d.shownPage, row, column);
    }
  }
  return text;
}

}  // namespace test_support

}  // namespace merry
