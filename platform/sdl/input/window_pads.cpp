// The gamepads in the window's loop.
#include "platform/sdl/input/window_pads.h"

#include <algorithm>

namespace merry {

void SetWindowPadHints() {
  SetPadHints();
  // SDL would otherwise poll every millisecond in SDL_WaitEvent while a joystick is attached.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

void StartWindowPads(WindowPads& w, const std::string& mappingsFolder, bool exitHotkey) {
  w.pads.exitHotkey = exitHotkey;
  w.started = StartPads(w.pads, mappingsFolder);
  if (w.started && w.scriptedCalls != nullptr) w.scriptedCalls->start(w.scripted);
}

void CloseWindowPads(WindowPads& w) {
  if (w.scriptedCalls != nullptr) w.scriptedCalls->close(w.scripted);
  if (w.started) ClosePads(w.pads);
  w.started = false;
}

namespace {

// The open pads, as SDL numbers them.
std::vector<SDL_JoystickID> OpenInstances(const Pads& pads) {
  std::vector<SDL_JoystickID> instances;
  instances.reserve(pads.open.size());
  for (const OpenPad& pad : pads.open) instances.push_back(pad.instance);
  return instances;
}

SDL_JoystickID ScriptedInstance(const ScriptedPad& s) {
  return s.joystick != nullptr ? SDL_JoystickInstanceID(s.joystick) : -1;
}

// A pad's news read, its nodes rest for the pace, so that a pad in use (a stick's stream, a game
// played) wakes the loop no more often than the fixed pace did.
int PadPace_ms(const WindowPads& w) {
  return w.gameRunning ? kGamePadLook_ms : kMenuPadLook_ms;
}

// The longest the pads go unread: the pace for pads that cannot wake the loop, otherwise only
// to see one plugged in.
uint64_t PadsReadInterval_ms(const WindowPads& w, bool padsWatched) {
  return static_cast<uint64_t>(!w.pads.open.empty() && !padsWatched ? PadPace_ms(w) : kPlugLook_ms);
}

// Queues the pads' events of the time slept.
void ReadPadsNow(WindowPads& w, uint64_t now_ms) {
  ReadWindowPads(w);
  w.padsReadAt_ms = now_ms;
}

// SDL's own wait, where the loop cannot sleep in its own poll().
bool WaitInSdl(WindowPads& w, SDL_Event& event) {
  const int padWait = WindowPadsWait(w, SDL_GetTicks64(), false);
  const bool got =
      padWait < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, padWait) != 0;
  ReadPadsNow(w, SDL_GetTicks64());
  return got;
}

}  // namespace

bool WaitForWindowEvent(WindowWait& wait, WindowPads& w, SDL_Event& event) {
  if (!wait.polls) return WaitInSdl(w, event);
  if (SDL_PollEvent(&event)) return true;
  wait.scriptFd = w.scripted.fd;
  const bool watched =
      !w.started || WatchPadNodes(wait, OpenInstances(w.pads), ScriptedInstance(w.scripted));
  uint64_t now = SDL_GetTicks64();
  int timeout = WindowPadsWait(w, now, watched);
  const bool watchPads = now >= w.padsRestUntil_ms;
  if (!watchPads) {
    const int rest = static_cast<int>(w.padsRestUntil_ms - now);
    timeout = timeout < 0 ? rest : std::min(timeout, rest);
  }
  const WindowWoken woken = SleepForWindow(wait, timeout, watchPads);
  now = SDL_GetTicks64();
  if (woken.pads) w.padsRestUntil_ms = now + static_cast<uint64_t>(PadPace_ms(w));
  // Woken by the window or the program, the pads have nothing new unless they are due.
  if (woken.pads || now >= w.padsReadAt_ms + PadsReadInterval_ms(w, watched)) ReadPadsNow(w, now);
  if (SDL_PollEvent(&event)) return true;
  // Rung before its event was queued: it follows at once.
  return woken.rung && SDL_WaitEventTimeout(&event, kRungEventWait_ms) != 0;
}

int WindowPadsWait(const WindowPads& w, uint64_t now_ms, bool padsWatched) {
  if (!w.started) return -1;
  const uint64_t readAt = w.padsReadAt_ms + PadsReadInterval_ms(w, padsWatched);
  const int wait = readAt > now_ms ? static_cast<int>(readAt - now_ms) : 0;
  const int due = PadWaitTimeout(w.pads, now_ms);
  return due >= 0 && due < wait ? due : wait;
}

void ReadWindowPads(WindowPads& w) {
  if (!w.started) return;
  if (w.scriptedCalls != nullptr) w.scriptedCalls->read(w.scripted);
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
    if (w.pads.exitRequests > w.exitRequestsSeen) w.endGame();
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

}  // namespace merry
