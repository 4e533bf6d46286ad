#include "platform/sdl/window/window_class.h"

#include <cstdlib>

namespace merry {

namespace {

constexpr const char* kX11Variable = "SDL_VIDEO_X11_WMCLASS";
constexpr const char* kWaylandVariable = "SDL_VIDEO_WAYLAND_WMCLASS";

bool IsSet(const char* name) {
  return std::getenv(name) != nullptr;
}

}  // namespace

WindowClassNaming NameWindowClass() {
  WindowClassNaming naming;
  // A user's X11 class also names the Wayland window (SDL falls back to it): it is left to do so.
  const bool userNamed = IsSet(kX11Variable) || IsSet(kWaylandVariable);
  if (userNamed) return naming;
  naming.x11 = setenv(kX11Variable, kWindowClass, 0) == 0;
  naming.wayland = setenv(kWaylandVariable, kWindowClass, 0) == 0;
  return naming;
}

void ForgetWindowClass(const WindowClassNaming& naming) {
  if (naming.x11) unsetenv(kX11Variable);
  if (naming.wayland) unsetenv(kWaylandVariable);
}

}  // namespace merry
