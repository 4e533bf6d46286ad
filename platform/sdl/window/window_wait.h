// Where the window's thread sleeps: one poll() on everything that can bring it work. SDL's own
// wait needs the X server or the Wayland compositor to wake it for each event another thread
// pushes (a round trip through the server every frame), and the pads read at a fixed pace wake it
// though nothing moved.
#pragma once

#include <SDL.h>
#include <poll.h>

#include <cstdint>
#include <vector>

struct wl_display;  // the Wayland client's (wayland-client.h)

namespace merry {

// A device node of an open pad, opened again by us only to be woken when the pad has news; SDL
// reads the pad through its own descriptor.
struct PadNode {
  SDL_JoystickID instance = -1;
  int fd = -1;  // -1: the pad has no node we can watch (virtual, or gone)
};

struct WindowWait {
  bool polls = false;  // false: no descriptor of the video driver is known; SDL's wait instead
  int xFd = -1;        // SDL's X connection, -1 off X
  wl_display* wayland = nullptr;  // SDL's Wayland connection, null off Wayland
  int waylandFd = -1;
  int wakeFd = -1;  // rung for each event that a thread other than the window's pushes
  SDL_threadID windowThread = 0;
  std::vector<PadNode> nodes;
  int scriptFd = -1;           // the test-only virtual pad's FIFO, watched as a pad node is
  std::vector<pollfd> polled;  // made anew for each sleep, kept to spare the allocation
};

// After SDL_Init, on the window's thread. `window` may be null (no video: only the wake-up).
void StartWindowWait(WindowWait& w, SDL_Window* window);
void StopWindowWait(WindowWait& w);

// What ended a sleep.
struct WindowWoken {
  bool rung = false;  // another thread pushed an event
  bool pads = false;  // a pad's node (or the FIFO) had news; drained
};

// Sleeps until the X or Wayland connection, the wake-up or (when `watchPads`) a pad has
// something, at most `timeout_ms` (-1: no limit). On Wayland what came is read for SDL's next
// pump, and a held key caps the sleep: SDL makes the key's repeats itself there, when it pumps.
WindowWoken SleepForWindow(WindowWait& w, int timeout_ms, bool watchPads);

// The pads' nodes follow the open pads (`instances`): true when each of them can wake the loop.
bool WatchPadNodes(WindowWait& w, const std::vector<SDL_JoystickID>& instances,
                   SDL_JoystickID scriptedInstance);

// The descriptor of SDL's X connection for `window`, -1 when it is not on X.
int XConnectionFd(SDL_Window* window);
// SDL's Wayland connection for `window`, null when it is not on Wayland.
wl_display* WaylandConnection(SDL_Window* window);

// How long a sleep may last while a key is held on Wayland, so that its repeats come on time.
inline constexpr int kKeyRepeatCheck_ms = 8;

}  // namespace merry
