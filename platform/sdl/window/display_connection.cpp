// Starting on a display and losing it. Xlib's own answer to a broken connection is to call exit
// on the thread that noticed; the window's thread and the program's (whose event pushes wake the
// window through a connection of their own) notice together, and two exits at once crash in the
// exit handlers. Here exactly one thread ends the process, with one line and status 1, once a
// game that ran is ended (SIGHUP, then SIGKILL after the grace); the catalogue needs no winding
// up, since it is whole on disk at every moment.
// A request the display refuses (a window the window manager has just destroyed, such as the
// frame of a window being hidden) is no reason to end: Xlib's own answer would be exit; here it
// is told once on standard error and the program goes on.
#include "platform/sdl/window/display_connection.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/platform_interface.h"
#include "platform/sdl/window/hush_library_messages.h"
#include "platform/sdl/window/keymap_crash.h"
#include "platform/sdl/window/window_class.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define MERRY_XLIB 1
#endif

namespace merry {

namespace {

// "NAME=value" for a variable that is set and not empty, otherwise empty.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(name) + "=" + value : std::string();
}

// The displays SDL was told of, in words.
std::string DisplaysTried() {
  const std::string x = Setting("DISPLAY");
  const std::string wayland = Setting("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "nothing answers at " + x + (x.empty() || wayland.empty() ? "" : " or ") + wayland;
}

#ifdef MERRY_XLIB

char lostLine[256];
size_t lostLineLength = 0;
std::atomic_flag ending = ATOMIC_FLAG_INIT;

// The handlers take Xlib's display (::Display), not the console's.
int DisplayLost(::Display* /*display*/) {
  if (!ending.test_and_set()) {
    ssize_t written = write(STDERR_FILENO, lostLine, lostLineLength);
    (void)written;  // nothing is left to tell of a failed write
    // A game that runs meanwhile would go on unseen, with nobody to end it: it is ended as the
    // loss of a terminal ends what runs in it. The program's thread, which waits for the game,
    // makes no X request then.
    EndLaunchedGameAsDisplayLost();
    _exit(1);
  }
  for (;;) pause();  // another thread is ending the process; Xlib must not go on here
}

std::atomic_flag refusalTold = ATOMIC_FLAG_INIT;

int RequestRefused(::Display* /*display*/, XErrorEvent* error) {
  if (!refusalTold.test_and_set()) {
    std::fprintf(stderr,
                 "merry20: the display refused a request (error %d, request %d, resource 0x%lx); "
                 "such refusals are ignored\n",
                 error->error_code, error->request_code, error->resourceid);
  }
  return 0;
}

// SDL loads Xlib itself when it uses X11; the handlers go into that same library. SDL's own
// short-lived handlers, set around requests that may fail, put back whichever handler they
// found, so they keep working.
void EndOnDisplayLoss() {
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const std::string line =
      "merry20: lost the connection to the display (" + Setting("DISPLAY") + ")\n";
  lostLineLength = std::min(line.size(), sizeof lostLine);
  std::memcpy(lostLine, line.data(), lostLineLength);
  if (setHandler != nullptr) setHandler(DisplayLost);
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  // The handler found, SDL's, only puts the screen's mode back and passes the error on to
  // Xlib's, which ends the process: it is replaced, not called.
  if (setErrorHandler != nullptr) setErrorHandler(RequestRefused);
  dlclose(xlib);  // the library stays loaded: SDL holds it
}

// SDL takes the handler it finds when it starts as the one to put back when it ends, and then
// closes its connections; a refusal still on its way (a wake-up sent to a window just destroyed)
// would reach Xlib's own handler there, which ends the process. So the refusals' handler is in
// place before SDL starts, in the library SDL will load.
void IgnoreRefusalsFromTheStart() {
  if (Setting("DISPLAY").empty()) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  if (xlib == nullptr) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (setErrorHandler != nullptr) setErrorHandler(RequestRefused);
  // Kept loaded: the handler lives in it until the process ends.
}

#else

void EndOnDisplayLoss() {}
void IgnoreRefusalsFromTheStart() {}

#endif

}  // namespace

bool StartVideo() {
  IgnoreRefusalsFromTheStart();
  HushDisplayLibraryMessages(true);  // our own line names the display when none answers
  const WindowClassNaming naming = NameWindowClass();
  const int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  ForgetWindowClass(naming);
  HushDisplayLibraryMessages(false);
  if (started != 0) {
    std::fprintf(stderr, "merry20: no display: %s (%s)\n", DisplaysTried().c_str(), SDL_GetError());
    return false;
  }
  // Without a reachable display SDL falls back to drivers that show nothing; a launcher nobody
  // can see is a failure, unless such a driver was asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    std::fprintf(stderr, "merry20: no display: %s\n", DisplaysTried().c_str());
    SDL_Quit();
    return false;
  }
  EndOnDisplayLoss();
  WarnOfKeymapCrash();
  return true;
}

}  // namespace merry
