// A frame: what the screen shows at one moment, copied out of the display at a wait so that the
// presenter never sees a half-drawn picture; and its conversion to RGB for whoever shows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/display.h"

namespace merry {

struct Frame {
  uint64_t sequence = 0;  // 0: nothing published yet
  int mode = 0;
  int width = 0;  // pixels of the picture; 0 in text mode
  int height = 0;
  int columns = 80;
  std::array<uint8_t, 16> palette{};
  std::vector<uint8_t> pixels;  // the shown page, one attribute a pixel
  std::vector<TextCell> cells;  // text mode: columns x 25
  bool cursorShown = false;
  int cursorRow = 1;
  int cursorColumn = 1;
};

// The 16 standard colours as 0xRRGGBB.
extern const std::array<uint32_t, 16> kStandardColours;

void CaptureFrame(const Display& d, Frame& out);

// Size of the RGB picture of a frame: the graphics picture as it is; the text screen as 8 pixels
// a column and 16 pixel rows a text row.
struct RgbSize {
  int width = 0;
  int height = 0;
};
RgbSize FrameRgbSize(const Frame& f);
// Writes the frame as 0xRRGGBB pixels, row by row; `rgb` must hold width x height pixels.
void RenderFrameRgb(const Frame& f, uint32_t* rgb);

}  // namespace merry
