// merry20: the launcher in an SDL window. The main thread runs the window, the program runs on
// its own thread, the time base on the audio thread (or the steady clock without audio).
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/platform_interface.h"
#include "console/program.h"
#include "console/terminal_text.h"
#include "launcher/catalogue_commands.h"
#include "launcher/command_line.h"
#include "launcher/launcher.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/input/keys.h"
#include "platform/sdl/input/window_pads.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window/display_connection.h"
#include "platform/sdl/window/quit_signals.h"
#include "platform/sdl/window/window_state.h"
#include "platform/sdl/window/window_wait.h"

namespace merry {

namespace {

// The flags that end the run before a window opens (--help, --version, a bad flag, a folder that
// cannot be entered): the status to end with, or nothing to go on.
std::optional<int> TakeCommandLine(const CommandLine& line) {
  if (line.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("merry20 %s\n", MERRY_VERSION);
    return 0;
  }
  for (const std::string& word : line.unknownFlags) {
    std::fprintf(stderr, "%s\n", UnknownFlagWarning(word).c_str());
  }
  std::string failure = line.error;
  if (!failure.empty() || !EnterFolders(line, failure)) {
    // The line names the folders and words it was given: shown escaped, as all outside text.
    std::fprintf(stderr, "merry20: %s\n", TextForTerminal(failure).c_str());
    return line.error.empty() ? 1 : 2;
  }
  return std::nullopt;
}

bool OpenWindow(SdlPlatform& p, const WindowPlacement& at) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (at.fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0});
  p.window = SDL_CreateWindow("Merrymakers", at.x, at.y, at.width, at.height, flags);
  if (p.window == nullptr) return false;
  SDL_SetWindowMinimumSize(p.window, 320, 240);
  return CreatePresenter(p);
}

// SDL, the window (where the handed-on state or the flag puts it) and our own events; false, said
// on standard error, when there is no display or no window.
bool StartWindow(SdlPlatform& p, const std::optional<WindowState>& handedOn, bool fullScreen) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The quit signals are ours (quit_signals.h); SDL's handlers would also end at SDL_Quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetWindowPadHints();
  // A game that runs when the display goes would go on unseen, with nobody to end it.
  DoBeforeEndingOnDisplayLoss(EndLaunchedGameAsDisplayLost);
  if (!StartVideo()) return false;
  p.eventBase = SDL_RegisterEvents(kEventCount);
  const std::vector<SDL_Rect> displays = DisplayBounds();
  const WindowPlacement placement = StartPlacement(handedOn, fullScreen, displays);
  if (!OpenWindow(p, placement)) {
    std::fprintf(stderr, "merry20: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return false;
  }
  p.windowedPlace = WindowedPlaceAtStart(handedOn, placement, displays);
  return true;
}

void ToggleFullScreen(SdlPlatform& p) {
  const bool full = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) p.windowedPlace = CaptureWindowState(p.window);  // carried across a game's restart
  SDL_SetWindowFullscreen(p.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (full) AskForWindowedPlace(p.window, p.windowedPlace);
}

// A quit asked for by the user (the window closed, a quit signal), as against the one with which
// the window's thread ends a program still waiting.
std::atomic<bool> userQuit{false};

void UserQuits(Console& c) {
  userQuit = true;
  RequestQuit(c);
}

// The window's thread.
struct WindowLoop {
  SdlPlatform& p;
  AudioOutput& audio;
  KeyTranslator keys;
  WindowPads& pads;
  WindowWait& wait;
  bool showOnNextFrame = false;
  bool bringToFront = false;  // back from a game: the next key is for the menu
  bool running = true;
  bool shown = false;  // a "show window" came in this pump
};

bool IsKeyEvent(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_KEYUP ||
         event.type == SDL_TEXTEDITING;
}

bool IsFullScreenKey(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
         (event.key.keysym.mod & KMOD_ALT) != 0;
}

void OnFrame(WindowLoop& w) {
  if (w.showOnNextFrame) SDL_ShowWindow(w.p.window);
  w.showOnNextFrame = false;
  PresentFrame(w.p, false);
  if (w.bringToFront) BringWindowToFront(w.p.window);
  w.bringToFront = false;
}

void OnHide(WindowLoop& w) {
  // A hidden window's place is not reliable: it is taken now.
  w.p.windowAtGame = WithWindowedPlace(CaptureWindowState(w.p.window), w.p.windowedPlace);
  HideWindowForGame(w.p.window);
  w.showOnNextFrame = false;
  WindowPadsGameStarts(w.pads);
}

// Our own events, from the program's thread and the audio output.
void OnOwnEvent(WindowLoop& w, Uint32 which) {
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
      WindowPadsGameEnds(w.pads);
      return;
    case kAudioRestEvent:
      return RestAudio(w.audio);
    case kProgramEndedEvent:
      w.running = false;
      return;
    default:
      return;
  }
}

void OnEvent(WindowLoop& w, const SDL_Event& event) {
  const Uint32 base = w.p.eventBase;
  if (event.type == SDL_QUIT) {
    UserQuits(*w.p.console);
  } else if (AudioDeviceLost(w.audio, event)) {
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

void TakeEvent(WindowLoop& w, const SDL_Event& event) {
  if (!TakeWindowPadEvent(w.pads, event, SDL_GetTicks64())) OnEvent(w, event);
}

// Runs until the program's thread has ended. Each pump takes every event waiting; the keys it
// brought go to the program, and then a "show window" among them is answered, so that the
// program, back from a game, sees a quit that came with it.
void RunWindowLoop(WindowLoop& w) {
  Console& c = *w.p.console;
  while (w.running) {
    SDL_Event event;
    const bool got = WaitForWindowEvent(w.wait, w.pads, event);
    if (!got && !w.pads.started && !w.wait.polls) break;  // SDL_WaitEvent itself failed
    w.shown = false;
    if (got) TakeEvent(w, event);
    while (w.running && SDL_PollEvent(&event)) TakeEvent(w, event);
    EndPump(w.keys);
    PushKeys(c, w.keys.ready);
    EndWindowPadsPump(w.pads, c, SDL_GetTicks64());
    if (w.shown) AnswerWindowShown(c);
  }
}

// What the program's thread ends with.
struct ProgramOutcome {
  int status = 0;
  bool restart = false;
};

std::thread StartProgram(SdlPlatform& p, const std::string& commandTail, ProgramOutcome& out) {
  return std::thread([&p, commandTail, &out] {
    try {
      out.status = RunProgram(*p.console, [&](Console& con) { RunLauncher(con, commandTail); });
    } catch (const RestartRequest&) {
      out.restart = true;
    }
    PushSdlEvent(p, kProgramEndedEvent);
  });
}

// Winds SDL down; the window's presentation as it was, for the restart.
WindowState CloseWindow(SdlPlatform& p, AudioOutput& audio) {
  const WindowState leftAs = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN)
                                 ? p.windowAtGame
                                 : WithWindowedPlace(CaptureWindowState(p.window), p.windowedPlace);
  CloseAudio(audio);
  StopSteadyClockTimeBase(p);
  DestroyPresenter(p);
  SDL_DestroyWindow(p.window);
  SDL_Quit();
  return leftAs;
}

// The launcher on a console with its window open: the program's thread beside the window's loop.
ProgramOutcome RunInWindow(SdlPlatform& p, bool backFromGame, const std::string& commandTail,
                           bool padExit, WindowState& leftAs) {
  Console& c = *p.console;
  // The sound card is the clock; until it runs, and without one, the steady clock keeps the pace.
  // The pads' mappings file lies beside the catalogue, in the folder the launcher works in.
  // SDL's settings (hints) are not safe to change while its audio thread reads them: the pads
  // start before the audio and end after it.
  WindowPads pads;
  StartWindowPads(pads, ".", padExit);
  AudioOutput audio;
  audio.restEvent = p.eventBase + kAudioRestEvent;
  p.audio = &audio;
  StartSteadyClockTimeBase(p);
  OpenAudioInBackground(audio, c, p.steadyClock);
  SDL_StartTextInput();
  WindowWait wait;
  StartWindowWait(wait, p.window);
  ProgramOutcome outcome;
  std::thread program = StartProgram(p, commandTail, outcome);
  WindowLoop loop{p, audio, KeyTranslator{}, pads, wait, false, backFromGame};
  RunWindowLoop(loop);
  RequestQuit(c);  // a program still waiting ends now
  program.join();
  StopWindowWait(wait);
  CloseAudio(audio);
  CloseWindowPads(pads);
  leftAs = CloseWindow(p, audio);
  return outcome;
}

}  // namespace

}  // namespace merry

int main(int argc, char** argv) {
  using namespace merry;
  // Before any thread starts: every thread inherits the blocked quit signals. After a restart
  // they are blocked already, and one that came meanwhile is pending for this run.
  BlockQuitSignals();
  OpenClosedStandardStreams();
  RememberOwnExecutable();
  const std::optional<WindowState> handedOn = TakeHandedOnWindowState();
  Console c;
  for (int i = 1; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  const CommandLine line = ParseCommandLine(c.arguments);
  if (const std::optional<int> status = TakeCommandLine(line)) return *status;
  if (const std::optional<int> status = RunCatalogueCommand(line)) return *status;

  SdlPlatform p;
  AttachSdlPlatform(p, c);
  if (!StartWindow(p, handedOn, line.fullScreen)) return 1;
  QuitSignalWatch quitSignals;
  if (!StartQuitSignalWatch(
          quitSignals, [&c] { UserQuits(c); }, CollectEndedProcesses)) {
    std::perror("merry20: cannot watch the quit signals");
  }
  WindowState leftAs;
  const ProgramOutcome outcome = RunInWindow(
      p, handedOn.has_value(), JoinCommandTail(line.tailWords), !line.noPadExit, leftAs);
  // From here on a quit signal stays pending, for the new run when there is one; one taken before
  // is a quit request by now, and a quit asked for at any moment since the game ended ends the
  // launcher instead of starting it again.
  StopQuitSignalWatch(quitSignals);
  if (outcome.restart && !userQuit) {
    HandOnWindowState(leftAs);
    ReExecuteSelf(RestartArguments(std::vector<std::string>(argv, argv + argc)));
  }
  return outcome.status;
}
