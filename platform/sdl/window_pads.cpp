// The gamepads in the window's loop.
#include "platform/sdl/window_pads.h"

#include "console/platform_interface.h"

void SetWindowPadHints() {
  SetPadHints();
  // SDL would otherwise poll every millisecond in SDL_WaitEvent while a joystick is attached.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

void StartWindowPads(WindowPads& w, const std::string& mappingsFolder, bool exitHotkey) {
  w.pads.exitHotkey = exitHotkey;
  w.started = StartPads(w.pads, mappingsFolder);
}

void CloseWindowPads(WindowPads& w) {
  if (w.started) ClosePads(w.pads);
  w.started = false;
}

int WindowPadsWait(const WindowPads& w, uint64_t now_ms) {
  if (!w.started) return -1;
  int wait = kPlugLook_ms;
  if (!w.pads.open.empty()) wait = w.gameRunning ? kGamePadLook_ms : kMenuPadLook_ms;
  const int due = PadWaitTimeout(w.pads, now_ms);
  return due >= 0 && due < wait ? due : wait;
}

void ReadWindowPads(WindowPads& w) {
  if (w.started) SDL_JoystickUpdate();
}

bool TakeWindowPadEvent(WindowPads& w, const SDL_Event& event, uint64_t now_ms) {
  return w.started && HandlePadEvent(w.pads, event, now_ms);
}

void EndWindowPadsPump(WindowPads& w, Console& c, uint64_t now_ms) {
  if (!w.started) return;
  TickPads(w.pads, now_ms);
  if (w.gameRunning) {
    w.pads.ready.clear();  // the game's: they would answer the menu after it
    if (w.pads.exitRequests > w.exitRequestsSeen) EndLaunchedGame(c);
  } else {
    for (PadKey& key : w.pads.ready) w.ready.push_back(TypedKey{std::move(key.text), key.button});
    w.pads.ready.clear();
    PushKeys(c, w.ready);
  }
  w.exitRequestsSeen = w.pads.exitRequests;  // a hold in the menu does nothing
}

void WindowPadsGameStarts(WindowPads& w) {
  w.gameRunning = true;
  w.pads.ready.clear();
}

void WindowPadsGameEnds(WindowPads& w) {
  w.gameRunning = false;
  if (w.started) ForgetHeldButtons(w.pads);
  w.exitRequestsSeen = w.pads.exitRequests;
}
