// The gamepads in the window's loop: read when their device nodes have news (SDL's own joystick
// polling is off, it would wake the loop every millisecond), their keys handed to the console
// with the buttons they came from, and while a launched game runs only the Back+Start hold,
// which ends the game.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/platform_interface.h"
#include "platform/sdl/input/gamepad.h"
#include "platform/sdl/window/window_wait.h"

namespace merry {

// How often the pads are read when they cannot wake the loop themselves (SDL's virtual pads), and
// at most while they are in use: often enough in the menu for a direction's repeat, seldom while
// a game runs (only the one-second hold counts then); and otherwise only to see one plugged in.
inline constexpr int kMenuPadLook_ms = 16;
inline constexpr int kGamePadLook_ms = 100;
inline constexpr int kPlugLook_ms = 1000;
// How long the loop waits for an event another thread is queueing as it wakes the loop.
inline constexpr int kRungEventWait_ms = 10;

// A virtual pad fed from a FIFO, for the end-to-end tests and benchmarks of the test program only
// (window_pads_script.h): what the window's loop watches and reads of it.
struct ScriptedPad {
  int fd = -1;
  SDL_Joystick* joystick = nullptr;
  std::string partLine;   // read so far of a line not yet ended
  bool dropping = false;  // in a line too long to be one, up to its end
  int nonsense = 0;       // what was no pad line: at kScriptedPadNonsense the FIFO is let go
};

// The scripted pad's calls, set by the program that has one; the installed program has none, so
// nothing of the pad is built into it.
struct ScriptedPadCalls {
  void (*start)(ScriptedPad& s);
  void (*read)(ScriptedPad& s);
  void (*close)(ScriptedPad& s);
};

struct WindowPads {
  Pads pads;
  bool started = false;
  bool gameRunning = false;  // between the window's hide for a game and its show
  int exitRequestsSeen = 0;
  uint64_t padsRestUntil_ms = 0;  // the pads' news after this wake the loop again
  uint64_t padsReadAt_ms = 0;     // when the pads were last read
  std::vector<TypedKey> ready;
  // What a completed Back+Start hold during a game calls: the console's end of the game.
  void (*endGame)() = EndLaunchedGame;
  const ScriptedPadCalls* scriptedCalls = nullptr;  // set before StartWindowPads; none: no pad
  ScriptedPad scripted;
};

// Before SDL_Init: the background-events hint, and SDL's joystick polling off.
void SetWindowPadHints();
// After SDL_Init: the pads plugged in, the mappings of `mappingsFolder`/gamecontrollerdb.txt.
void StartWindowPads(WindowPads& w, const std::string& mappingsFolder, bool exitHotkey);
void CloseWindowPads(WindowPads& w);

// Waits for the window's next event, at most until the pads are to be read, and reads them: false
// when the time was up with no event (the pads' own events are queued then), or SDL failed.
bool WaitForWindowEvent(WindowWait& wait, WindowPads& w, SDL_Event& event);

// The longest the loop may sleep before the pads are to be read or are due (-1: no pads at all),
// when each open pad can wake the loop itself (`padsWatched`) or not.
int WindowPadsWait(const WindowPads& w, uint64_t now_ms, bool padsWatched);
// Reads the pads: SDL's joystick events of the time slept are queued by this.
void ReadWindowPads(WindowPads& w);
// Takes a pad's event; false for another event.
bool TakeWindowPadEvent(WindowPads& w, const SDL_Event& event, uint64_t now_ms);
// At the end of a pump: repeats and holds due, the keys to the console (dropped while a game
// runs), and a completed Back+Start hold during a game ends the game.
void EndWindowPadsPump(WindowPads& w, Console& c, uint64_t now_ms);

// A launched game took the screen, and the menu is back: buttons held then count only once
// released and pressed again.
void WindowPadsGameStarts(WindowPads& w);
void WindowPadsGameEnds(WindowPads& w);
}  // namespace merry
