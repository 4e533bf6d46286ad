// Running a command, restarting the launcher, ending the program, and the host's file errors.
#include "console/host.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/code_page.h"
#include "console/console.h"
#include "console/error_lines.h"
#include "console/held_console.h"
#include "console/keyboard.h"
#include "console/program.h"
#include "console/wait.h"
#include "host/host_system.h"

namespace merry {

namespace {

// Back from a game, the window shows again, and the program waits until the window's thread has
// taken the events that came with "show window": a quit that came while the game ran (the window
// closed, a quit signal) is then known before the program decides to start the launcher again.
void ShowWindowAgain(Console& c, const PlatformCallbacks& platform) {
  uint64_t asked = 0;
  {
    ConsoleGuard held(c.lock);
    asked = ++c.showsAsked;
  }
  platform.setWindowHidden(platform.context, false);
  ConsoleGuard held(c.lock);
  held.SleepUntilHolds(c.wake, [&c, asked] {
    c.lock.AssertHeld();
    return c.showsAnswered >= asked || c.quitRequested;
  });
}

// The window is hidden while a launched game has the screen, and comes back however the command
// ends.
struct HiddenWindow {
  Console& c;
  const PlatformCallbacks& platform;
  explicit HiddenWindow(Console& console) : c(console), platform(AttachedPlatform(console)) {
    platform.setWindowHidden(platform.context, true);
  }
  ~HiddenWindow() {
    ShowWindowAgain(c, platform);
    // The window shows again with the next frame: make sure there is one.
    ++c.display.generation;
  }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
};

// About a quarter of a second of the time base, the wait for a key between looks at the game.
constexpr uint64_t kUnseenAnswerPeriods = 5;

bool QuitRequested(Console& c) {
  ConsoleGuard held(c.lock);
  return c.quitRequested;
}

// The shell's reason, in plain words, for not running a command; empty when it ran.
std::string_view NotRunReason(const ShellOutcome& outcome) {
  if (outcome.exitStatus == kShellNotFound) return "command not found";
  if (outcome.exitStatus == kShellCannotExecute) return "permission denied";
  return {};
}

// The name of the fatal signal that ended the game, empty when it was none: the shell itself
// killed (a game it ran in its own place), or the shell saying so of the game it waited for.
std::string_view FatalSignalReason(const ShellOutcome& outcome) {
  if (outcome.endSignal != 0) return FatalSignalName(outcome.endSignal);
  if (outcome.exitStatus > kShellSignalBase) {
    return FatalSignalName(outcome.exitStatus - kShellSignalBase);
  }
  return {};
}

// A game that fails this soon after its start (no game data, a missing library, a bad option)
// has not been seen at all: the menu coming back at once would look as if nothing had happened.
constexpr std::chrono::seconds kEndedAtOnce{2};
// As many of the game's last lines on its standard error as the text screen shows with the
// notice, each cut to its width.
constexpr size_t kErrorLinesShown = 8;
constexpr size_t kScreenWidth = 80;

// Whether a shell's exit status tells of its game ended by a signal (128 + the signal's number).
bool IsSignalStatus(int status) {
  return status > kShellSignalBase && status - kShellSignalBase <= SIGRTMAX;
}

// "ended at once with status N" for a game that failed right at its start, else empty: not for
// a status by which the shell says it could not run the command or tells of a signal, which
// have their own notice or none.
std::string EndedAtOnceReason(const ShellOutcome& outcome) {
  const int status = outcome.exitStatus;
  if (outcome.endSignal != 0 || status <= 0 || status == kShellNotFound ||
      status == kShellCannotExecute || IsSignalStatus(status)) {
    return {};
  }
  if (outcome.ranFor > kEndedAtOnce || outcome.wentOnAfterShell) return {};
  return "ended at once with status " + std::to_string(status);
}

// Says on the text screen that a command could not run or crashed, and waits for a key: the
// shell's own message went to a standard error that nobody sees when the launcher was started
// from the desktop, and the launcher coming back at once would look as if the game had run, or
// ended as it should.
// The game's last lines on its standard error, where the launcher saw them, come between.
void CommandEndNotice(Console& c, std::string_view command, std::string_view reason,
                      std::string_view errorTail) {
  std::string text = std::string(command) + ": " + std::string(reason);
  for (const std::string& line : LastLinesForScreen(errorTail, kErrorLinesShown, kScreenWidth)) {
    text += '\n' + line;
  }
  TellOnTextScreen(c, text, "Hit any key to return to the menu");
}

// A game that shows no window and has no terminal (the launcher was started from the desktop,
// the game is made for a terminal) would leave a black screen where keys go nowhere. The window
// comes back with the question; each call waits a quarter of a second for the answer.
UnseenGameAnswer AskAboutUnseenGame(Console& c, std::string_view command, bool first) {
  const PlatformCallbacks& platform = AttachedPlatform(c);
  try {
    if (first) {
      {
        ConsoleGuard held(c.lock);
        c.keyboard.typeAhead.clear();
      }
      ShowOnTextScreen(c, std::string(command) + ": this game shows no window and has no terminal",
                       "Esc ends it; any other key goes on waiting for it, hidden");
      platform.setWindowHidden(platform.context, false);
      ++c.display.generation;
    }
    if (QuitRequested(c)) return UnseenGameAnswer::kEnd;
    PauseForPeriodsOrKey(c, kUnseenAnswerPeriods);
    const std::string key = ReadKey(c);
    if (key.empty()) return UnseenGameAnswer::kUndecided;
    if (key == kKeyEsc) return UnseenGameAnswer::kEnd;
    platform.setWindowHidden(platform.context, true);
    return UnseenGameAnswer::kWaitHidden;
  } catch (const ProgramEnd&) {
    return UnseenGameAnswer::kEnd;  // the window was closed meanwhile: a quit
  }
}

}  // namespace

void RunCommand(Console& c, std::string_view command) {
  if (command.size() > kLongestCommand) return RaiseError(c, kIllegalFunctionCall);
  SilenceSpeaker(c);
  std::fflush(nullptr);  // our own output comes before the game's
  ShellOutcome outcome;
  {
    HiddenWindow hidden(c);
    // The command is typed in the PC character set; the host's names are UTF-8.
    GameWatch watch;
    watch.quitAsked = [&c] { return QuitRequested(c); };
    const PlatformCallbacks& platform = AttachedPlatform(c);
    if (platform.windowsOf != nullptr) {
      watch.windowsOf = [&platform](const std::vector<pid_t>& processes) {
        return static_cast<WindowsOnDisplay>(
            platform.windowsOf(platform.context, processes.data(), processes.size()));
      };
    }
    watch.unseen = [&c, command](bool first) { return AskAboutUnseenGame(c, command, first); };
    watch.seenAgain = [&platform] { platform.setWindowHidden(platform.context, true); };
    outcome = RunShellAndWait(Utf8FromCodePage437(command), watch);
  }
  if (outcome.startError == ENOMEM || outcome.startError == EAGAIN) {
    return RaiseError(c, kOutOfMemory);
  }
  if (outcome.startError != 0) return RaiseError(c, kIllegalFunctionCall);
  std::string reason{NotRunReason(outcome)};
  if (reason.empty()) reason = FatalSignalReason(outcome);
  // The game's own words tell why it failed; the shell's notices say it all themselves.
  std::string_view errorTail;
  if (reason.empty()) {
    reason = EndedAtOnceReason(outcome);
    errorTail = outcome.errorTail;
  }
  // After an interactive shell the status is that of the last command the user typed there; a
  // game the user ended may go down in any way.
  if (!reason.empty() && !command.empty() && !outcome.endedOnRequest && !QuitRequested(c)) {
    CommandEndNotice(c, command, reason, errorTail);
  }
}

void EndRunningGame() {
  EndRunningShell();
}

void EndRunningGameAsDisplayLost() {
  EndRunningShellAndWait(SIGHUP);
}

void TellRunningGameOfQuit() {
  WakeRunningShell();
}

void ReapLeftBehind() {
  ReapEndedChildren();
}

void RestartProgram(Console& c) {
  // A quit asked for while the game ran is not lost in the restart.
  if (QuitRequested(c)) EndProgram(c);
  // Checked while the program is still whole, so that the report can be shown.
  if (!CanStartSelf()) return RaiseError(c, kFileNotFound);
  SilenceSpeaker(c);
  ResetDisplay(c.display);
  throw RestartRequest{};
}

void EndProgram(Console& c) {
  SilenceSpeaker(c);
  ResetDisplay(c.display);
  throw ProgramEnd{0};
}

int FileErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return kDiskNotReady;
    case EBADMSG:
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
#endif
#ifdef EUCLEAN
    case EUCLEAN:
#endif
      return kDiskMediaError;
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
    case EXDEV:
    case EINVAL:
    case EMFILE:
    case ENFILE:
      return kPathFileAccessError;
    default:
      return kDeviceIoError;
  }
}

void ReExecuteSelf(const std::vector<std::string>& argv) {
  std::fflush(nullptr);
  const int failure = ExecuteSelf(argv);
  const std::string_view message = ErrorMessage(kFileNotFound);
  std::fprintf(stderr, "%.*s (error %d): cannot start the launcher again: %s\n",
               static_cast<int>(message.size()), message.data(), kFileNotFound,
               std::strerror(failure));
  std::_Exit(255);
}

}  // namespace merry
