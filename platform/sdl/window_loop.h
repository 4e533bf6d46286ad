// The window's thread: SDL, the window and its presenter, the pads, the sound and the window's
// wait, set up in that order by OpenWindowSession and torn down in the reverse order, each once,
// when the session is destroyed; between the two, the loop that takes the window's events while
// the program runs on a thread of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "platform/sdl/input/window_pads.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window/window_state.h"

namespace merry {

// How the window is opened and its pads read.
struct WindowSetup {
  std::optional<WindowState> handedOn;  // the window as the run before a game left it
  bool fullScreen = false;              // the start-up flag; a handed-on state wins over it
  bool backFromGame = false;            // the next key is for the menu: the window comes to front
  std::string padMappingsFolder = ".";  // where gamecontrollerdb.txt lies (beside the catalogue)
  bool padExit = true;                  // Back+Start held ends a launched game
  // The test program's pad fed from a FIFO (window_pads_script.h); the installed program has none.
  const ScriptedPadCalls* scriptedPad = nullptr;
};

struct WindowSession;
struct WindowSessionEnd {
  void operator()(WindowSession* session) const;
};
// Destroying it closes what the set-up opened, in the reverse order.
using WindowSessionOwner = std::unique_ptr<WindowSession, WindowSessionEnd>;

// SDL, the window on `p`'s console and everything the loop reads; nothing, said on standard
// error, when there is no display or no window. `p` outlives the session.
WindowSessionOwner OpenWindowSession(SdlPlatform& p, const WindowSetup& setup);

// What the program's thread ended with, and the window as it was then.
struct WindowRun {
  int status = 0;
  bool restart = false;  // the program asked to be started again (after a game)
  WindowState leftAs;    // the window's presentation, for the restart
};

// Runs `program` (RunProgram's) on a thread of its own and the window's loop on this one, until
// the program has ended.
WindowRun RunWindowLoop(WindowSession& session, const std::function<void(Console&)>& program);

// A quit asked for by the user (the window closed, a quit signal), as against the one with which
// the window's thread ends a program still waiting: it ends the launcher instead of restarting it.
void UserQuits(Console& c);
bool UserAskedToQuit();

}  // namespace merry
