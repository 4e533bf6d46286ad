// The pixels an X window shows, read back from the X server on a connection of the test's own.
// Only SDL's names here: the X library's clash with the console's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace merry {

// The window's width x height pixels as 0xRRGGBB (the fourth byte cleared), row after row; empty
// when the X server gives none (a window not shown).
std::vector<uint32_t> GrabWindow(SDL_Window* window, int width, int height);

}  // namespace merry
