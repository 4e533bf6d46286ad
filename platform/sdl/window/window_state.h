// The window's presentation carried across the launcher's restart after a game: full screen or a
// window with its place, size and display, handed to the new run in one environment variable
// that the new run takes out of its environment before anything else.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merry {

inline constexpr const char* kWindowStateVariable = "MERRY20_WINDOW_STATE";

struct WindowState {
  bool fullScreen = false;
  int display = 0;  // SDL's display index
  // A window's place (the position to ask for when it is made again) and inner size; for full
  // screen, the window it goes back to when full screen is left (width 0: none known).
  int x = 0, y = 0, width = 0, height = 0;
};

// How the window is made at start-up: position (possibly one of SDL's WINDOWPOS values), inner
// size and full screen.
struct WindowPlacement {
  bool fullScreen = false;
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlacement&) const = default;
};

// The text of the variable. It names the process it is meant for: re-execution keeps the process
// id, so a value that did not come from this process's own previous run (one copied into a
// shell, one another launcher left behind) is told apart.
std::string EncodeWindowState(const WindowState& state, long processId);
// The state in `text` when it is well-formed and meant for `processId`; nothing otherwise.
std::optional<WindowState> DecodeWindowState(std::string_view text, long processId);

// Whether the state can be shown as it stands on the displays (their bounds, in SDL's order): its
// display is still there and a window is no larger than it and lies on it far enough to be seen.
bool WindowStateFits(const WindowState& state, const std::vector<SDL_Rect>& displays);
// Where the window goes: the handed-on state when it still fits the displays (given by their
// bounds), otherwise the default placement; without a state the start-up flag decides between a
// window and full screen. A handed-on state wins over the flag: the flag was for the first start.
WindowPlacement PlaceWindow(const std::optional<WindowState>& handedOn, bool fullScreenFlag,
                            const std::vector<SDL_Rect>& displays);

// A full-screen state taken now, with the window it goes back to: `windowed`, the window as it was
// before it went full screen (width 0 when it never was a window).
WindowState WithWindowedPlace(WindowState now, const WindowState& windowed);
// The window a full-screen start goes back to when full screen is left: the handed-on one when the
// placement used it, otherwise the window of the usual size in the middle of the display the
// placement centres on (the place the window is made with, given by the display bounds, in SDL's
// order); none (width 0) for a window, or a display no longer there.
WindowState WindowedPlaceAtStart(const std::optional<WindowState>& handedOn,
                                 const WindowPlacement& placement,
                                 const std::vector<SDL_Rect>& displays);

// Reads the variable and removes it from the environment: the game the launcher runs, and runs
// after that, never see a value meant for one restart. Call it first thing.
std::optional<WindowState> TakeHandedOnWindowState();
// The bounds of the displays SDL sees now, in its order.
std::vector<SDL_Rect> DisplayBounds();
// PlaceWindow against those displays.
WindowPlacement StartPlacement(const std::optional<WindowState>& handedOn, bool fullScreenFlag,
                               const std::vector<SDL_Rect>& displays);
// The window's presentation as it is now; take it while the window is shown.
WindowState CaptureWindowState(SDL_Window* window);
// Puts the state into the environment for the re-execution that follows at once.
void HandOnWindowState(const WindowState& state);
// Hides the window for a launched game, leaving full screen on the way; returns once the window
// manager has let go of the window (or after a short bound).
void HideWindowForGame(SDL_Window* window);
// Asks the window manager, as for any move, to put the window's frame at the place of `windowed`
// (a window's place as a WindowState holds it); nothing when its width is 0. Leaving full screen,
// the window manager gives the window back its old place without the rules it keeps for the
// windows it places (some keep a window off their panel): asked once more, it applies them now, so
// the window is where a window made at that place after a game will be.
void AskForWindowedPlace(SDL_Window* window, const WindowState& windowed);
// Raises the window and gives it the keyboard, so that the next key reaches the menu.
void BringWindowToFront(SDL_Window* window);

}  // namespace merry
