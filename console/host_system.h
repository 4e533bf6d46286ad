// The host system's side of the host services: starting processes and finding the launcher's
// own executable, realised for POSIX hosts by host_posix.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How a command run through the shell ended.
struct ShellOutcome {
  int startError = 0;           // the errno value that kept the shell from starting, 0 when it ran
  int exitStatus = -1;          // the shell's exit status; -1 when it was ended by a signal
  int endSignal = 0;            // the signal that ended the shell, 0 when it exited
  bool endedOnRequest = false;  // ended by EndRunningShell
};

// The exit statuses by which a POSIX shell says it could not run the command: found but not
// runnable (126), not found (127).
inline constexpr int kShellCannotExecute = 126;
inline constexpr int kShellNotFound = 127;
// A POSIX shell tells of a command ended by signal n with the exit status 128 + n.
inline constexpr int kShellSignalBase = 128;

// The name of a signal that means the program crashed (a segmentation fault, an abort...), as
// the host's shells write it ("Segmentation fault"); empty for any other signal, such as those
// by which a user ends a program.
std::string_view CrashSignalName(int signal);

// Runs `command` (UTF-8) through the host's shell, or the shell alone when it is empty, and
// waits for it to end. The shell runs in a process group of its own, which is the terminal's
// foreground group meanwhile when the launcher has a terminal; the launcher's group gets the
// terminal back afterwards, with the modes it had before the game. Once `quitAsked` is true
// (it is asked again after each WakeRunningShell), a process of the group that is stopped gets
// the group ended as by EndRunningShell: nothing else could resume it.
ShellOutcome RunShellAndWait(const std::string& command, const std::function<bool()>& quitAsked);
// Asks RunShellAndWait to end the command with every process of its group: SIGTERM now, SIGKILL
// to those left after 3 seconds; it then returns once none is left. Returns at once, and does
// nothing when no command runs. Safe on any thread and in a signal handler.
void EndRunningShell();
// As EndRunningShell with `firstSignal` in place of SIGTERM, and returns only once the wait is
// over (none of the group left, or the time after SIGKILL up). Any thread but the waiting one.
void EndRunningShellAndWait(int firstSignal);
// Has RunShellAndWait look at `quitAsked` again. Safe on any thread.
void WakeRunningShell();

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
