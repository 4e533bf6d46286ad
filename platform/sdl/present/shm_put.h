// The window surface's pixels put into the window by us, through the X server's shared memory,
// instead of by SDL, which waits for the X server's answer after every put (one more sleep of the
// window's thread and a round trip a frame). Only SDL's names here: Xlib's macros (None, True,
// Status, ...) stay in shm_put.cpp, out of every file that includes the presenter.
#pragma once

#include <SDL.h>

#include <vector>

namespace merry {

// A connection of our own to the window's X server and the window's pixels shared with it
// (shm_put.cpp). Window's thread only.
struct ShmPut;

// Opens the put for an X11 window; null where it cannot be (no shared memory, pixels that are not
// 32-bit, a refusal), after one line on standard error saying why.
ShmPut* OpenShmPut(SDL_Window* window);
// The shared pixels as a surface of width x height, to draw the next frame on, once the X server
// has done reading them for the put before. A new size makes new pixels: `fresh` then, and
// nothing is drawn on them. Null (after a line saying why) when they cannot be made.
SDL_Surface* ShmPutSurface(ShmPut& put, int width, int height, bool& fresh);
// Puts the rectangles of the window that hold what was drawn (or all of it) and sends them on,
// without waiting for the X server.
void PutOnWindow(ShmPut& put, const std::vector<SDL_Rect>& bands, bool everything);
// Waits until the X server has done with everything put so far.
void FinishPuts(ShmPut& put);
void CloseShmPut(ShmPut* put);

}  // namespace merry
