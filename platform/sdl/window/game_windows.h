// Which of a launched game's processes have a window on the launcher's X display, told by the
// X-Resource extension's client ids (the process behind each connection, as the server sees it),
// not by a property such as _NET_WM_PID that a client may leave out. The connection is opaque
// here: the platform's state holds it, and Xlib's macros (None, True, Status, ...) stay out of
// every file that includes that state.
#pragma once

#include <cstddef>

namespace merry {

// The program thread's own connection for these questions, opened at the first and closed when
// the game is over; never SDL's, which belongs to the window's thread.
struct GameWindowsConnection {
  void* display = nullptr;       // the Xlib Display, opaque here
  bool unable = false;           // no X display or no X-Resource extension: nothing can be told
  unsigned long owner = 0;       // the client last found with a window, asked first next time
  unsigned long windowType = 0;  // the atom that names the resource type of windows
};

// 1 when one of the processes has a window, 0 when none has, 2 when the display cannot tell (not
// X, no X-Resource extension 1.2, no connection).
int ProcessesWithWindows(GameWindowsConnection& connection, const int* processes, size_t count);
void CloseGameWindowsConnection(GameWindowsConnection& connection);

}  // namespace merry
