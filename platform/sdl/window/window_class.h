// The window's class: X11's WM_CLASS and Wayland's app id, the name a window manager's rules match
// (a tiling compositor's rule that keeps the launcher floating). It is "merry20" whatever the
// executable is called, unless the user names another through SDL's own variables.
#pragma once

namespace merry {

inline constexpr const char* kWindowClass = "merry20";

// Which of SDL's class variables NameWindowClass set, to be taken back out.
struct WindowClassNaming {
  bool x11 = false;
  bool wayland = false;
};

// Sets SDL_VIDEO_X11_WMCLASS (and SDL_VIDEO_WAYLAND_WMCLASS, which SDL's Wayland driver reads
// before the X11 one) to kWindowClass where the user has set neither; SDL reads them once, when
// its video starts.
WindowClassNaming NameWindowClass();

// Takes out what NameWindowClass set, once SDL has read it: the games the launcher starts keep
// their own class.
void ForgetWindowClass(const WindowClassNaming& naming);

}  // namespace merry
