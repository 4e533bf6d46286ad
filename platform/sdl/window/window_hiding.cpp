// Hiding the window while a launched game runs, without a request on the window manager's frame.
//
// A window that leaves full screen as it is hidden has notices of its new size still queued when
// the window manager takes it out of its frame and destroys the frame. SDL answers each such
// notice by asking for the window's parent and then translating coordinates through that parent;
// a notice handled while the window manager is between the two finds the frame gone, and the
// display refuses the request. So, once the window is hidden, no event is let through to SDL
// until the window is a child of the root window again: every later notice then finds the root
// as the parent, which does not go away.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/window/window_state.h"

namespace merry {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The window manager takes a withdrawn window out of its frame in a few milliseconds; this bounds
// the wait for one that never does (it then keeps its frame, and nothing is destroyed).
constexpr Uint32 kLongestUnframing = 500;
constexpr Uint32 kPollInterval = 1;

// The two calls of the X library SDL has loaded already.
struct Xlib {
  void* library = nullptr;
  using QueryTree = Status (*)(Display*, Window, Window*, Window*, Window**, unsigned int*);
  using Free = int (*)(void*);
  QueryTree queryTree = nullptr;
  Free free = nullptr;
};

bool LoadXlib(Xlib& x) {
  x.library = SDL_LoadObject("libX11.so.6");
  if (x.library == nullptr) return false;
  x.queryTree = reinterpret_cast<Xlib::QueryTree>(SDL_LoadFunction(x.library, "XQueryTree"));
  x.free = reinterpret_cast<Xlib::Free>(SDL_LoadFunction(x.library, "XFree"));
  if (x.queryTree != nullptr && x.free != nullptr) return true;
  SDL_UnloadObject(x.library);
  return false;
}

// Whether the window lies in a frame of the window manager's rather than on the root window.
bool Framed(const Xlib& x, Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (x.queryTree(display, window, &root, &parent, &children, &count) == 0) return false;
  if (children != nullptr) x.free(children);
  return parent != root;
}

}  // namespace

void HideWindowForGame(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Xlib x;
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !LoadXlib(x)) {
    SDL_HideWindow(window);
    return;
  }
  Display* display = info.info.x11.display;
  const Window own = info.info.x11.window;
  const bool framed = Framed(x, display, own);
  SDL_HideWindow(window);
  const Uint32 start = SDL_GetTicks();
  while (framed && Framed(x, display, own) && SDL_GetTicks() - start < kLongestUnframing) {
    SDL_Delay(kPollInterval);
  }
  SDL_UnloadObject(x.library);
}

#else

void HideWindowForGame(SDL_Window* window) {
  SDL_HideWindow(window);
}

#endif

}  // namespace merry
