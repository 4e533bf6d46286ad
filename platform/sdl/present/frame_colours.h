// A frame as the window-surface scaler takes it: one colour number a pixel, and the colour of
// each number. Changing the palette changes only the colours, not the numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "console/frame.h"
#include "platform/sdl/present/scaler.h"

namespace merry {

struct NumberedFrame {
  int mode = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> numbers;  // width x height, each below kColourSlots
  ColourTable rgb{};             // 0xRRGGBB of each number
};

// The same picture as RenderFrameRgb, numbered.
void NumberFrame(const Frame& f, NumberedFrame& out);

}  // namespace merry
