// merry20: the launcher in an SDL window. The main thread runs the window, the program runs on
// its own thread, the time base on the audio thread (or the steady clock without audio).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/catalogue_commands.h"
#include "cli/command_line.h"
#include "console/platform_interface.h"
#include "console/terminal_text.h"
#include "host/quit_signals.h"
#include "host/run_start.h"
#include "launcher/launcher.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window/window_state.h"
#include "platform/sdl/window_loop.h"
#if defined(MERRY_SCRIPTED_PAD)
#include "platform/sdl/input/window_pads_script.h"
#endif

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

// The test program (merry20-test-pad) has a pad fed from a FIFO that its environment names; the
// installed program has none, and its environment cannot give it one.
#if defined(MERRY_SCRIPTED_PAD)
constexpr const ScriptedPadCalls* kScriptedPad = &kFifoPadCalls;
#else
constexpr const ScriptedPadCalls* kScriptedPad = nullptr;
#endif

}  // namespace

}  // namespace merry

int main(int argc, char** argv) {
  using namespace merry;
  // Before any thread starts: every thread inherits the blocked quit signals. After a restart
  // they are blocked already, and one that came meanwhile is pending for this run.
  BlockQuitAndChildSignals();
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
  // The pads' mappings file lies beside the catalogue, in the folder the launcher works in.
  WindowSessionOwner window = OpenWindowSession(p, {.handedOn = handedOn,
                                                    .fullScreen = line.fullScreen,
                                                    .backFromGame = handedOn.has_value(),
                                                    .padMappingsFolder = ".",
                                                    .padExit = !line.noPadExit,
                                                    .scriptedPad = kScriptedPad});
  if (!window) return 1;
  QuitSignalWatch quitSignals;
  if (!StartQuitSignalWatch(
          quitSignals, [&c] { UserQuits(c); }, CollectEndedProcesses)) {
    std::perror("merry20: cannot watch the quit signals");
  }
  const std::string commandTail = JoinCommandTail(line.tailWords);
  const WindowRun run =
      RunWindowLoop(*window, [&commandTail](Console& con) { RunLauncher(con, commandTail); });
  window.reset();  // everything the window's set-up opened, closed in the reverse order
  // From here on a quit signal stays pending, for the new run when there is one; one taken before
  // is a quit request by now, and a quit asked for at any moment since the game ended ends the
  // launcher instead of starting it again.
  StopQuitSignalWatch(quitSignals);
  if (run.restart && !UserAskedToQuit()) {
    HandOnWindowState(run.leftAs);
    ReExecuteSelf(RestartArguments(std::vector<std::string>(argv, argv + argc)));
  }
  return run.status;
}
