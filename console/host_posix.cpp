// The host system on POSIX: the shell started through posix_spawn, and the launcher's own
// executable started again by its own path, never looked up by a file name.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/host_system.h"

extern char** environ;

namespace {

constexpr const char* kShell = "/bin/sh";

std::vector<char*> ArgumentPointers(std::vector<std::string>& args) {
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ShellOutcome RunShellAndWait(const std::string& command) {
  std::vector<std::string> args{"sh"};
  if (!command.empty()) {
    // After "--" the command is the shell's operand even when it starts with - or +.
    args.insert(args.end(), {"-c", "--", command});
  }
  std::vector<char*> argv = ArgumentPointers(args);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The game gets the standard streams and nothing else of the launcher's, also no descriptor
  // that a library opened without close-on-exec (the display connection, the sound device).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // As a shell does while a command runs: Ctrl+C and Ctrl+\ at the terminal belong to the game,
  // which gets their default actions; the launcher ignores them until the game has ended.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &interrupts);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t child = 0;
  ShellOutcome outcome;
  outcome.startError = posix_spawn(&child, kShell, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (outcome.startError == 0) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended == child && WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (ended == child && WIFSIGNALED(status)) outcome.endSignal = WTERMSIG(status);
  }
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return outcome;
}

bool CanStartSelf() {
  return access(OwnExecutableToStart().c_str(), X_OK) == 0;
}

int ExecuteSelf(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  std::vector<char*> pointers = ArgumentPointers(args);
  const std::string path = OwnExecutableToStart();
  HandOnOwnExecutable();
  execv(path.c_str(), pointers.data());
  return errno;
}
