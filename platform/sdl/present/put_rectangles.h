// The rectangles of the window to put after a frame: the bands that were drawn, joined where one
// put of a few more pixels costs the X server less than two puts. The window's pixels outside the
// bands are still those of the last frame, so putting them again shows nothing new.
#pragma once

#include <SDL.h>

#include <vector>

namespace merry {

// A put costs the X server about as much as copying this many more pixels (measured on Xvfb:
// some 2 us a request against 0.6 ns a pixel); joining is worth it while it adds fewer.
inline constexpr int kPixelsOfAPut = 2048;

// Covers `drawn` (stretches of rows from the top down, each stretch's bands from left to right,
// as the surface drawing finds them) with `cover`: bands of one stretch joined across, then
// stretches joined downwards, wherever that adds no more than kPixelsOfAPut pixels.
void RectanglesToPut(const std::vector<SDL_Rect>& drawn, std::vector<SDL_Rect>& cover);

}  // namespace merry
