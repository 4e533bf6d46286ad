// The X-Resource extension asked which client belongs to which process, and how many windows
// each client owns.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/window/game_windows.h"

namespace merry {

namespace {

constexpr int kNone = 0;
constexpr int kSome = 1;
constexpr int kCannotTell = 2;

Display* Open(GameWindowsConnection& connection) {
  if (connection.display != nullptr) return static_cast<Display*>(connection.display);
  if (connection.unable) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  Display* display = nullptr;
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) display = XOpenDisplay(nullptr);
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // Client ids came with version 1.2 of the extension.
  if (display == nullptr || !XResQueryExtension(display, &event, &error) ||
      XResQueryVersion(display, &major, &minor) == 0 || major < 1 || (major == 1 && minor < 2)) {
    if (display != nullptr) XCloseDisplay(display);
    connection.unable = true;
    return nullptr;
  }
  connection.display = display;
  return display;
}

bool OwnsWindow(Display* display, XID client, Atom window) {
  int types = 0;
  XResType* counts = nullptr;
  if (XResQueryClientResources(display, client, &types, &counts) == 0) return false;
  bool owns = false;
  for (int i = 0; i < types; ++i)
    owns = owns || (counts[i].resource_type == window && counts[i].count > 0);
  XFree(counts);
  return owns;
}

}  // namespace

int ProcessesWithWindows(GameWindowsConnection& connection, const int* processes, size_t count) {
  Display* display = Open(connection);
  if (display == nullptr) return kCannotTell;
  // Asked once: every question to the display is a round trip.
  if (connection.windowType == 0) connection.windowType = XInternAtom(display, "WINDOW", False);
  const Atom window = connection.windowType;
  // While the game shows its window, one question a look: is that client's window still there.
  if (connection.owner != 0 && OwnsWindow(display, connection.owner, window)) return kSome;
  connection.owner = 0;
  XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};  // client None: every client
  long found = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display, 1, &all, &found, &ids) != Success) return kCannotTell;
  int answer = kNone;
  for (long i = 0; i < found && answer == kNone; ++i) {
    if (XResGetClientIdType(&ids[i]) != XRES_CLIENT_ID_PID) continue;
    const int pid = XResGetClientPid(&ids[i]);
    if (std::find(processes, processes + count, pid) == processes + count) continue;
    const auto& [client, length, value] = ids[i];  // the client and its process id
    if (OwnsWindow(display, client.client, window)) {
      answer = kSome;
      connection.owner = client.client;
    }
  }
  XResClientIdsDestroy(found, ids);
  return answer;
}

void CloseGameWindowsConnection(GameWindowsConnection& connection) {
  if (connection.display != nullptr) XCloseDisplay(static_cast<Display*>(connection.display));
  connection = GameWindowsConnection{};
}

}  // namespace merry
