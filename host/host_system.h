// The host system's side of the host services: starting processes and finding the launcher's
// own executable, realised for POSIX hosts by host_posix.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace merry {

// How a command run through the shell ended.
struct ShellOutcome {
  int startError = 0;           // the errno value that kept the shell from starting, 0 when it ran
  int exitStatus = -1;          // the shell's exit status; -1 when it was ended by a signal
  int endSignal = 0;            // the signal that ended the shell, 0 when it exited
  bool endedOnRequest = false;  // ended by EndRunningShell
  // From the start of the shell to its end, on the game clock.
  std::chrono::steady_clock::duration ranFor{};
  // Something the game started was still to be seen after the shell had ended.
  bool wentOnAfterShell = false;
  // The last bytes (at most kGameErrorTail) the game wrote to its standard error, from the start
  // of a line where more came before; empty when the launcher could not see them (its own
  // standard error is a terminal, which the game then has).
  std::string errorTail;
};

// The clock a game's run time is measured on: the steady clock unless a test set another
// (nullptr puts the steady clock back).
using GameClock = std::chrono::steady_clock::time_point (*)();
void SetGameClock(GameClock clock);

// How much of the end of a game's standard error the launcher keeps.
inline constexpr size_t kGameErrorTail = 4096;
// Has the game's standard error copied through the launcher, where the launcher's own standard
// error is not a terminal: returns the pipe's write end for the game's standard error (the
// launcher closes it once the game has it), or -1 when the game is to keep the launcher's.
int StartCopyingGameErrors();
// Stops the copying once what is in the pipe is copied, and gives the tail kept (errorTail). A
// process the game left running that still holds the pipe gets it copied on by a process of its
// own until it ends, so that its standard error does not break.
std::string StopCopyingGameErrors();

// The exit statuses by which a POSIX shell says it could not run the command: found but not
// runnable (126), not found (127).
inline constexpr int kShellCannotExecute = 126;
inline constexpr int kShellNotFound = 127;
// A POSIX shell tells of a command ended by signal n with the exit status 128 + n.
inline constexpr int kShellSignalBase = 128;

// The name of a fatal signal, one that means the program crashed (a segmentation fault, an
// abort...), as the host's shells write it ("Segmentation fault"); empty for any other signal,
// such as those by which a user ends a program.
std::string_view FatalSignalName(int signal);

// What the display says of a game's processes: one of them has a window on it, none has, or it
// cannot tell (no display, or one without the means to map windows to processes).
enum class WindowsOnDisplay { kNone = 0, kSome = 1, kCannotTell = 2 };
// What to do with a game that has neither a window nor a terminal: end it, leave it running
// hidden, or not decided yet.
enum class UnseenGameAnswer { kEnd, kWaitHidden, kUndecided };
// How RunShellAndWait follows the game.
struct GameWatch {
  // Whether a quit was asked for; asked again after each WakeRunningShell.
  std::function<bool()> quitAsked;
  // Whether one of these processes has a window; empty: the display cannot tell.
  std::function<WindowsOnDisplay(const std::vector<pid_t>&)> windowsOf;
  // The game has neither a window nor a terminal, a few seconds after its start: asked again and
  // again (each call may take a quarter of a second) until it answers; `first` on the first call
  // of a spell. Empty: nothing is asked.
  std::function<UnseenGameAnswer(bool first)> unseen;
  // The game was asked about, and now has a window after all (or the spell is over).
  std::function<void()> seenAgain;
};

// Runs `command` (UTF-8) through the host's shell, or the shell alone when it is empty, and
// waits until the game is over. The shell runs in a process group of its own, which is the
// terminal's foreground group meanwhile when the launcher has a terminal; the launcher's group
// gets the terminal back when the shell ends, with the modes it had before the game. After the
// shell, the game goes on while one of the processes it started (its descendants, the launcher
// being a subreaper) has a window on the display or the terminal's foreground, or, where the
// display cannot tell, while its process group has processes; that is looked at a few times a
// second. What is left without a window is neither ended nor waited for. Once a quit was asked
// for, a stopped process of the group gets the game ended as by EndRunningShell (nothing else
// could resume it), and so does a quit while the shell is gone.
ShellOutcome RunShellAndWait(const std::string& command, const GameWatch& watch);
// Asks RunShellAndWait to end the command with every process of its group and every other
// process the game started: SIGTERM now, SIGKILL to those left after 3 seconds; it then returns
// once none is left. Returns at once, and does
// nothing when no command runs. Safe on any thread and in a signal handler.
void EndRunningShell();
// As EndRunningShell with `firstSignal` in place of SIGTERM, and returns only once none of the
// game's processes is left (or the time after SIGKILL is up). On the waiting thread itself (a
// display lost while the wait asks it of the game's windows) the ending is done right there.
void EndRunningShellAndWait(int firstSignal);
// Has RunShellAndWait look at `quitAsked` again. Safe on any thread.
void WakeRunningShell();

// Makes the launcher a child subreaper: the processes its games leave behind become its own
// children when their parents end.
void BecomeSubreaper();
// A process that descends from the launcher (through the subreaper also one whose parent ended).
struct Descendant {
  pid_t pid = 0;
  pid_t group = 0;
};
// The descendants that have not ended, read from /proc; none where there is no /proc.
std::vector<Descendant> LiveDescendants();
// Collects every child that has ended, but the one RunShellAndWait waits for. Safe on any
// thread; meant also for the platform, when it is told that a child ended (SIGCHLD).
void ReapEndedChildren();
// The child ReapEndedChildren leaves to its own waiter: -1 before the spawn (nothing is collected
// then, so that a shell that ends at once stays for its waiter), its pid after it, 0 once it has
// been waited for.
void KeepChildForItsWaiter(pid_t child);

// The file to start the launcher again from: the path of its own executable noted at the first
// start (RememberOwnExecutable) while that is still an executable file, else the image the
// process runs (/proc/self/exe on Linux).
std::string OwnExecutableToStart();
// Puts the noted path into the environment for the re-execution that follows at once.
void HandOnOwnExecutable();

// Whether the launcher's own executable can be started again.
bool CanStartSelf();

// Replaces the process by its own executable; returns the errno value when that fails.
int ExecuteSelf(const std::vector<std::string>& argv);

}  // namespace merry
