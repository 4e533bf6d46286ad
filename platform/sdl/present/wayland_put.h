// The window's pixels handed to a Wayland compositor by us, in shared-memory buffers, instead of
// through SDL's renderer: SDL's Wayland driver has no window surface, so without a GPU it would
// put every frame through OpenGL in software. Only SDL's names here: the Wayland client's stay in
// wayland_put.cpp.
#pragma once

#include <SDL.h>

#include <vector>

struct wl_display;  // the Wayland client's (wayland-client.h)
struct wl_surface;

namespace merry {

// Buffers shared with the window's compositor, on SDL's connection and surface, and the pixels
// drawn on (wayland_put.cpp). Window's thread only.
struct WaylandPut;

// Called on the window's thread, from inside SDL's event pump, when the put that said it was not
// ready (WaylandPutReady) has become so.
using WaylandPutReadyCall = void (*)(void* context);

// Opens the put for a window on a Wayland compositor; null where it cannot be (not on Wayland, no
// shared memory), after one line on standard error saying why.
WaylandPut* OpenWaylandPut(SDL_Window* window, WaylandPutReadyCall ready, void* context);

// The same on a connection and a surface of the caller's (the window's, or a test's).
WaylandPut* OpenWaylandPutOn(wl_display* display, wl_surface* surface, WaylandPutReadyCall ready,
                             void* context);
// Whether a frame can be handed over now: the compositor has asked for one since the last (unless
// `unpaced`, for a window that has to be drawn again at once, which asks anew) and holds not every
// buffer. When not, the ready call comes once it can.
bool WaylandPutReady(WaylandPut& put, bool unpaced);
// The pixels as a surface of width x height, to draw the next frame on: those of a buffer the
// compositor does not hold, brought up to what the window shows, so that the surface keeps what
// was drawn on it. A new size makes new pixels: `fresh` then, and nothing is drawn on them. Null
// while the compositor holds every buffer (the ready call comes once it gives one back), or after
// a line saying why when none can be made.
SDL_Surface* WaylandPutSurface(WaylandPut& put, int width, int height, bool& fresh);
// Hands the pixels over in a buffer the compositor does not hold, with the rectangles that changed
// since the last (or all of it) as its damage, and asks to be told when the next frame is wanted.
// False when there was no surface to draw on: the whole window is to be put again once ready.
bool PutOnWaylandSurface(WaylandPut& put, const std::vector<SDL_Rect>& bands, bool everything);
void CloseWaylandPut(WaylandPut* put);

}  // namespace merry
