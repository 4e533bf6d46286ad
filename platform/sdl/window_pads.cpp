// The gamepads in the window's loop.
#include "platform/sdl/window_pads.h"

void SetWindowPadHints() {
  SetPadHints();
  // SDL would otherwise poll every millisecond in SDL_WaitEvent while a joystick is attached.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

void StartWindowPads(WindowPads& w, const std::string& mappingsFolder, bool exitHotkey) {
  w.pads.exitHotkey = exitHotkey;
  w.started = StartPads(w.pads, mappingsFolder);
  if (w.started) StartScriptedPad(w.scripted);
}

void CloseWindowPads(WindowPads& w) {
  CloseScriptedPad(w.scripted);
  if (w.started) ClosePads(w.pads);
  w.started = false;
}

bool WaitForWindowEvent(WindowPads& w, SDL_Event& event) {
  const int padWait = WindowPadsWait(w, SDL_GetTicks64());
  const bool got =
      padWait < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, padWait) != 0;
  ReadWindowPads(w);  // queues the pads' events of the time slept
  return got;
}

int WindowPadsWait(const WindowPads& w, uint64_t now_ms) {
  if (!w.started) return -1;
  int wait = kPlugLook_ms;
  if (!w.pads.open.empty()) wait = w.gameRunning ? kGamePadLook_ms : kMenuPadLook_ms;
  const int due = PadWaitTimeout(w.pads, now_ms);
  return due >= 0 && due < wait ? due : wait;
}

void ReadWindowPads(WindowPads& w) {
  if (!w.started) return;
  ReadScriptedPad(w.scripted);
  SDL_JoystickUpdate();
}

bool TakeWindowPadEvent(WindowPads& w, const SDL_Event& event, uint64_t now_ms) {
  return w.started && HandlePadEvent(w.pads, event, now_ms);
}

void EndWindowPadsPump(WindowPads& w, Console& c, uint64_t now_ms) {
  if (!w.started) return;
  TickPads(w.pads, now_ms);
  if (w.gameRunning) {
    w.pads.ready.clear();  // the game's: they would answer the menu after it
    if (w.pads.exitRequests > w.exitRequestsSeen) w.endGame(c);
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
