// Asking the window manager for the window's place as an ordinary move. Apart from the rest of the
// window code: the X library's names clash with the console's.
//
// SDL leaves full screen by asking for the window's old place while the window is still full
// screen, and the window manager lets a full-screen window have any place: icewm, for one, then
// gives the window back a frame that reaches over its panel, where it puts no window it maps. The
// window made at that place after a game would come back moved up to clear the panel. The same
// request, made once the window manager has handled the change (it takes its requests in order),
// meets the rules it keeps for every move, which are those it keeps for a new window.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/window/window_state.h"

namespace merry {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The two calls of the X library SDL has loaded already.
struct Xlib {
  void* library = nullptr;
  using MoveWindow = int (*)(Display*, Window, int, int);
  using Flush = int (*)(Display*);
  MoveWindow moveWindow = nullptr;
  Flush flush = nullptr;
};

bool LoadXlib(Xlib& x) {
  x.library = SDL_LoadObject("libX11.so.6");
  if (x.library == nullptr) return false;
  x.moveWindow = reinterpret_cast<Xlib::MoveWindow>(SDL_LoadFunction(x.library, "XMoveWindow"));
  x.flush = reinterpret_cast<Xlib::Flush>(SDL_LoadFunction(x.library, "XFlush"));
  if (x.moveWindow != nullptr && x.flush != nullptr) return true;
  SDL_UnloadObject(x.library);
  return false;
}

}  // namespace

void AskForWindowedPlace(SDL_Window* window, const WindowState& windowed) {
  if (windowed.width <= 0) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Xlib x;
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !LoadXlib(x)) {
    return;
  }
  // A move of the window itself is a request to the window manager, which takes the position as
  // the frame's (the window's gravity is the north-west one): the frame's place is what the state
  // holds. SDL learns the place the window gets from the window manager's answer.
  x.moveWindow(info.info.x11.display, info.info.x11.window, windowed.x, windowed.y);
  x.flush(info.info.x11.display);
  SDL_UnloadObject(x.library);
}

#else

void AskForWindowedPlace(SDL_Window* window, const WindowState& windowed) {
  (void)window;
  (void)windowed;
}

#endif

}  // namespace merry
