// merry20: the launcher in an SDL window. The main thread runs the window, the program runs on
// its own thread, the time base on the audio thread (or the steady clock without audio).
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/program.h"
#include "launcher/launcher.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window_state.h"

namespace {

bool OpenWindow(SdlPlatform& p, const WindowPlacement& at) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (at.fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0});
  p.window = SDL_CreateWindow("Merrymakers", at.x, at.y, at.width, at.height, flags);
  if (p.window == nullptr) return false;
  SDL_SetWindowMinimumSize(p.window, 320, 240);
  return CreatePresenter(p);
}

void ToggleFullScreen(SdlPlatform& p) {
  const bool full = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) p.windowedPlace = CaptureWindowState(p.window);  // carried across a game's restart
  SDL_SetWindowFullscreen(p.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// A quit asked for by the user (the window closed, a quit signal), as against the one with which
// the window's thread ends a program still waiting.
std::atomic<bool> userQuit{false};

void RequestQuit(Console& c) {
  {
    std::lock_guard<std::mutex> held(c.lock);
    c.quitRequested = true;
  }
  c.wake.notify_all();
}

void UserQuits(Console& c) {
  userQuit = true;
  RequestQuit(c);
}

void DeliverKeys(Console& c, KeyTranslator& keys) {
  if (keys.ready.empty()) return;
  {
    std::lock_guard<std::mutex> held(c.lock);
    for (std::string& key : keys.ready) PushKey(c.keyboard, std::move(key));
  }
  keys.ready.clear();
  c.wake.notify_all();
}

}  // namespace

// Split in the platform-interface step.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int main(int argc, char** argv) {
  // Before any thread starts: every thread inherits the blocked quit signals. After a restart
  // they are blocked already, and one that came meanwhile is pending for this run.
  BlockQuitSignals();
  OpenClosedStandardStreams();
  RememberOwnExecutable();
  const std::optional<WindowState> handedOn = TakeHandedOnWindowState();
  Console c;
  for (int i = 1; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  const CommandLine line = ParseCommandLine(c.arguments);
  if (line.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("merry20 %s\n", MERRY_VERSION);
    return 0;
  }
  std::string failure = line.error;
  if (!failure.empty() || !EnterFolders(line, failure)) {
    std::fprintf(stderr, "merry20: %s\n", failure.c_str());
    return line.error.empty() ? 1 : 2;
  }
  const std::string commandTail = JoinCommandTail(line.tailWords);

  SdlPlatform p;
  p.console = &c;
  c.platform = &p;
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The quit signals are ours (quit_signals.h); SDL's handlers would also end at SDL_Quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!StartVideo()) return 1;
  p.eventBase = SDL_RegisterEvents(kEventCount);
  const WindowPlacement placement = StartPlacement(handedOn, line.fullScreen);
  if (!OpenWindow(p, placement)) {
    std::fprintf(stderr, "merry20: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  p.windowedPlace = WindowedPlaceAtStart(handedOn, placement);
  // The sound card is the clock; until it runs, and without one, the steady clock keeps the pace.
  AudioOutput audio;
  audio.restEvent = p.eventBase + kAudioRestEvent;
  p.audio = &audio;
  StartSilentTimeBase(p);
  OpenAudioInBackground(audio, c, p.silent);
  SDL_StartTextInput();
  QuitSignalWatch quitSignals;
  if (!StartQuitSignalWatch(quitSignals, [&c] { UserQuits(c); })) {
    std::perror("merry20: cannot watch the quit signals");
  }

  int status = 0;
  bool restart = false;
  std::thread program([&] {
    try {
      status = RunProgram(c, [&](Console& con) { RunLauncher(con, commandTail); });
    } catch (const RestartRequest&) {
      restart = true;
    }
    PushSdlEvent(p, kProgramEndedEvent);
  });

  KeyTranslator keys;
  bool showOnNextFrame = false;
  bool bringToFront = handedOn.has_value();  // back from a game: the next key is for the menu
  bool running = true;
  while (running) {
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) break;
    bool shown = false;
    do {
      if (event.type == SDL_QUIT) {
        UserQuits(c);
      } else if (AudioDeviceLost(audio, event)) {
        StartSilentTimeBase(p);
      } else if (event.type == SDL_WINDOWEVENT) {
        PresentOnWindowEvent(p, event.window);
      } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
                 (event.key.keysym.mod & KMOD_ALT) != 0) {
        ToggleFullScreen(p);
      } else if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT ||
                 event.type == SDL_KEYUP || event.type == SDL_TEXTEDITING) {
        TranslateKeyEvent(keys, event);
      } else if (event.type == p.eventBase + kFrameEvent) {
        if (showOnNextFrame) SDL_ShowWindow(p.window);
        showOnNextFrame = false;
        PresentFrame(p, false);
        if (bringToFront) BringWindowToFront(p.window);
        bringToFront = false;
      } else if (event.type == p.eventBase + kHideEvent) {
        // A hidden window's place is not reliable: it is taken now.
        p.windowAtGame = WithWindowedPlace(CaptureWindowState(p.window), p.windowedPlace);
        HideWindowForGame(p.window);
        showOnNextFrame = false;
      } else if (event.type == p.eventBase + kShowEvent) {
        // Back from a launched game: shown with the program's next frame, so that a restart
        // right after the game does not flash the old window up.
        showOnNextFrame = true;
        shown = true;
      } else if (event.type == p.eventBase + kAudioRestEvent) {
        RestAudio(audio);
      } else if (event.type == p.eventBase + kProgramEndedEvent) {
        running = false;
      }
    } while (running && SDL_PollEvent(&event));
    EndPump(keys);
    DeliverKeys(c, keys);
    if (shown) AnswerShow(p);
  }
  RequestQuit(c);  // a program still waiting ends now
  program.join();
  const WindowState leftAs = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN)
                                 ? p.windowAtGame
                                 : WithWindowedPlace(CaptureWindowState(p.window), p.windowedPlace);
  CloseAudio(audio);
  StopSilentTimeBase(p);
  DestroyPresenter(p);
  SDL_DestroyWindow(p.window);
  SDL_Quit();
  // From here on a quit signal stays pending, for the new run when there is one; one taken before
  // is a quit request by now, and a quit asked for at any moment since the game ended ends the
  // launcher instead of starting it again.
  StopQuitSignalWatch(quitSignals);
  if (restart && !userQuit) {
    HandOnWindowState(leftAs);
    ReExecuteSelf(RestartArguments(std::vector<std::string>(argv, argv + argc)));
  }
  return status;
}
