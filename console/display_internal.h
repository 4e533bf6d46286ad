// What the display's text and drawing operations share: the picture's bookkeeping.
#pragma once

#include <cstdint>

#include "console/display.h"

namespace merry {

namespace display_detail {

inline bool IsGraphics(const Display& d) {
  return d.mode != 0;
}
// The look of the shown page changed: the next wait publishes a frame.
inline void Changed(Display& d) {
  ++d.generation;
}
inline bool CountsAsDrawn(const Display& d) {
  return d.drawPage == d.shownPage;
}
inline bool InColourRange(int value) {
  return value >= 0 && value <= 15;
}

// Sets one pixel of the drawing page; pixels outside the picture are not drawn.
inline void Plot(Display& d, int x, int y, uint8_t attribute) {
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
  d.pages[static_cast<size_t>(d.drawPage)][static_cast<size_t>(y * d.width + x)] = attribute;
}

}  // namespace display_detail

}  // namespace merry
