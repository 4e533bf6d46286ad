// The host system's side of the host services: starting processes and finding the launcher's
// own executable, realised for POSIX hosts by host_posix.cpp.
#pragma once

#include <string>
#include <vector>

// How a command run through the shell ended.
struct ShellOutcome {
  int startError = 0;   // the errno value that kept the shell from starting, 0 when it ran
  int exitStatus = -1;  // the shell's exit status; -1 when it was ended by a signal
};

// The exit statuses by which a POSIX shell says it could not run the command: found but not
// runnable (126), not found (127).
inline constexpr int kShellCannotExecute = 126;
inline constexpr int kShellNotFound = 127;

// Runs `command` (UTF-8) through the host's shell, or the shell alone when it is empty, and
// waits for it to end.
ShellOutcome RunShellAndWait(const std::string& command);

// Whether the launcher's own executable can be started again.
bool CanStartSelf();

// Replaces the process by its own executable; returns the errno value when that fails.
int ExecuteSelf(const std::vector<std::string>& argv);
