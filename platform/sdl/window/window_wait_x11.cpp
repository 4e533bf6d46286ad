// The descriptor of SDL's X connection. Apart from the rest of the window code: the X library's
// names clash with the console's.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/window/window_wait.h"

namespace merry {

int XConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
  return -1;
#endif
}

}  // namespace merry
