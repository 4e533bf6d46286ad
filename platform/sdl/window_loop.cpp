// The window's thread: its set-up and tear-down, and the loop between them.
#include "platform/sdl/window_loop.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "console/platform_interface.h"
#include "console/program.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/input/keys.h"
#include "platform/sdl/window/display_connection.h"
#include "platform/sdl/window/window_wait.h"

namespace merry {

namespace {

std::atomic<bool> userQuit{false};

// Each part of the session undoes its own set-up when it is destroyed, and only what was done:
// the members of WindowSession are made in the order of the set-up and so destroyed in the
// reverse one. None is copied or moved (the loop's threads hold their addresses).
struct Pinned {
  Pinned() = default;
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  Pinned(Pinned&&) = delete;
  Pinned& operator=(Pinned&&) = delete;
  ~Pinned() = default;
};

// SDL's video and events, quit last.
struct VideoPart : Pinned {
  bool started = false;
  ~VideoPart() {
    if (started) SDL_Quit();
  }
};

struct WindowPart : Pinned {
  SdlPlatform* p = nullptr;
  ~WindowPart() {
    if (p == nullptr) return;
    SDL_DestroyWindow(p->window);
    p->window = nullptr;
  }
};

struct PresenterPart : Pinned {
  SdlPlatform* p = nullptr;
  ~PresenterPart() {
    if (p != nullptr) DestroyPresenter(*p);
  }
};

// SDL's settings (hints) are not safe to change while its audio thread reads them: the pads start
// before the sound and end after it.
struct PadsPart : Pinned {
  WindowPads pads;
  bool started = false;
  ~PadsPart() {
    if (started) CloseWindowPads(pads);
  }
};

// The sound card is the clock; until it runs, and without one, the steady clock keeps the pace.
struct SoundPart : Pinned {
  AudioOutput audio;
  SdlPlatform* p = nullptr;
  ~SoundPart() {
    if (p == nullptr) return;
    CloseAudio(audio);
    StopSteadyClockTimeBase(*p);
    p->audio = nullptr;
  }
};

struct WaitPart : Pinned {
  WindowWait wait;
  bool started = false;
  ~WaitPart() {
    if (started) StopWindowWait(wait);
  }
};

}  // namespace

struct WindowSession {
  explicit WindowSession(SdlPlatform& platform) : p(platform) {}
  SdlPlatform& p;
  VideoPart video;
  WindowPart window;
  PresenterPart presenter;
  PadsPart pads;
  SoundPart sound;
  WaitPart wait;
  KeyTranslator keys;
  bool showOnNextFrame = false;
  bool bringToFront = false;  // back from a game: the next key is for the menu
  bool running = true;
  bool shown = false;  // a "show window" came in this pump
};

void WindowSessionEnd::operator()(WindowSession* session) const {
  delete session;
}

void UserQuits(Console& c) {
  userQuit = true;
  RequestQuit(c);
}

bool UserAskedToQuit() {
  return userQuit;
}

namespace {

bool OpenWindow(WindowSession& s, const WindowPlacement& at) {
  SdlPlatform& p = s.p;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (at.fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0});
  p.window = SDL_CreateWindow("Merrymakers", at.x, at.y, at.width, at.height, flags);
  if (p.window == nullptr) return false;
  s.window.p = &p;
  SDL_SetWindowMinimumSize(p.window, 320, 240);
  s.presenter.p = &p;
  return CreatePresenter(p);
}

// SDL, the window (where the handed-on state or the flag puts it) and our own events; false, said
// on standard error, when there is no display or no window.
bool StartWindow(WindowSession& s, const WindowSetup& setup) {
  SdlPlatform& p = s.p;
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The quit signals are ours (quit_signals.h); SDL's handlers would also end at SDL_Quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetWindowPadHints();
  if (!StartVideo()) return false;
  s.video.started = true;
  p.eventBase = SDL_RegisterEvents(kEventCount);
  const std::vector<SDL_Rect> displays = DisplayBounds();
  const WindowPlacement placement = StartPlacement(setup.handedOn, setup.fullScreen, displays);
  if (!OpenWindow(s, placement)) {
    std::fprintf(stderr, "merry20: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  p.windowedPlace = WindowedPlaceAtStart(setup.handedOn, placement, displays);
  return true;
}

void StartPadsAndSound(WindowSession& s, const WindowSetup& setup) {
  SdlPlatform& p = s.p;
  s.pads.pads.scriptedCalls = setup.scriptedPad;
  StartWindowPads(s.pads.pads, setup.padMappingsFolder, setup.padExit);
  s.pads.started = true;
  AudioOutput& audio = s.sound.audio;
  audio.restEvent = p.eventBase + kAudioRestEvent;
  p.audio = &audio;
  s.sound.p = &p;
  StartSteadyClockTimeBase(p);
  OpenAudioInBackground(audio, *p.console, p.steadyClock);
}

}  // namespace

WindowSessionOwner OpenWindowSession(SdlPlatform& p, const WindowSetup& setup) {
  WindowSessionOwner s(new WindowSession(p));
  if (!StartWindow(*s, setup)) return nullptr;
  StartPadsAndSound(*s, setup);
  SDL_StartTextInput();
  StartWindowWait(s->wait.wait, p.window);
  s->wait.started = true;
  s->bringToFront = setup.backFromGame;
  return s;
}

namespace {

void ToggleFullScreen(SdlPlatform& p) {
  const bool full = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) p.windowedPlace = CaptureWindowState(p.window);  // carried across a game's restart
  SDL_SetWindowFullscreen(p.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (full) AskForWindowedPlace(p.window, p.windowedPlace);
}

bool IsKeyEvent(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_KEYUP ||
         event.type == SDL_TEXTEDITING;
}

bool IsFullScreenKey(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
         (event.key.keysym.mod & KMOD_ALT) != 0;
}

void OnFrame(WindowSession& w) {
  if (w.showOnNextFrame) SDL_ShowWindow(w.p.window);
  w.showOnNextFrame = false;
  PresentFrame(w.p, false);
  if (w.bringToFront) BringWindowToFront(w.p.window);
  w.bringToFront = false;
}

void OnHide(WindowSession& w) {
  // A hidden window's place is not reliable: it is taken now.
  w.p.windowAtGame = WithWindowedPlace(CaptureWindowState(w.p.window), w.p.windowedPlace);
  HideWindowForGame(w.p.window);
  w.showOnNextFrame = false;
  WindowPadsGameStarts(w.pads.pads);
}

// Our own events, from the program's thread and the audio output.
void OnOwnEvent(WindowSession& w, Uint32 which) {
  switch (which) {
    case kFrameEvent:
      return OnFrame(w);
    case kHideEvent:
      return OnHide(w);
    case kShowEvent:
      // Back from a launched game: shown with the program's next frame, so that a restart right
      // after the game does not flash the old window up.
      w.showOnNextFrame = true;
      w.shown = true;
      WindowPadsGameEnds(w.pads.pads);
      return;
    case kAudioRestEvent:
      return RestAudio(w.sound.audio);
    case kProgramEndedEvent:
      w.running = false;
      return;
    default:
      return;
  }
}

void OnEvent(WindowSession& w, const SDL_Event& event) {
  const Uint32 base = w.p.eventBase;
  if (event.type == SDL_QUIT) {
    UserQuits(*w.p.console);
  } else if (AudioDeviceLost(w.sound.audio, event)) {
    StartSteadyClockTimeBase(w.p);
  } else if (event.type == SDL_WINDOWEVENT) {
    PresentOnWindowEvent(w.p, event.window);
  } else if (IsFullScreenKey(event)) {
    ToggleFullScreen(w.p);
  } else if (IsKeyEvent(event)) {
    TranslateKeyEvent(w.keys, event);
  } else if (event.type >= base && event.type < base + kEventCount) {
    OnOwnEvent(w, event.type - base);
  }
}

void TakeEvent(WindowSession& w, const SDL_Event& event) {
  if (!TakeWindowPadEvent(w.pads.pads, event, SDL_GetTicks64())) OnEvent(w, event);
}

// Runs until the program's thread has ended. Each pump takes every event waiting; the keys it
// brought go to the program, and then a "show window" among them is answered, so that the
// program, back from a game, sees a quit that came with it.
void TakeEventsUntilProgramEnds(WindowSession& w) {
  Console& c = *w.p.console;
  WindowPads& pads = w.pads.pads;
  WindowWait& wait = w.wait.wait;
  while (w.running) {
    SDL_Event event;
    const bool got = WaitForWindowEvent(wait, pads, event);
    if (!got && !pads.started && !wait.polls) break;  // SDL_WaitEvent itself failed
    w.shown = false;
    if (got) TakeEvent(w, event);
    while (w.running && SDL_PollEvent(&event)) TakeEvent(w, event);
    EndPump(w.keys);
    PushKeys(c, w.keys.ready);
    EndWindowPadsPump(pads, c, SDL_GetTicks64());
    if (w.shown) AnswerWindowShown(c);
  }
}

std::thread StartProgram(SdlPlatform& p, const std::function<void(Console&)>& program,
                         WindowRun& out) {
  return std::thread([&p, &program, &out] {
    try {
      out.status = RunProgram(*p.console, program);
    } catch (const RestartRequest&) {
      out.restart = true;
    }
    PushSdlEvent(p, kProgramEndedEvent);
  });
}

// The window's presentation as it is now, for the restart.
WindowState WindowLeftAs(const SdlPlatform& p) {
  return (SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN)
             ? p.windowAtGame
             : WithWindowedPlace(CaptureWindowState(p.window), p.windowedPlace);
}

}  // namespace

WindowRun RunWindowLoop(WindowSession& session, const std::function<void(Console&)>& program) {
  Console& c = *session.p.console;
  WindowRun run;
  std::thread thread = StartProgram(session.p, program, run);
  TakeEventsUntilProgramEnds(session);
  RequestQuit(c);  // a program still waiting ends now
  thread.join();
  run.leftAs = WindowLeftAs(session.p);
  return run;
}

}  // namespace merry
