// The host system on POSIX: the shell started through posix_spawn in a process group of its own,
// which has the terminal while it runs and can be ended with all it started, and the launcher's
// own executable started again by its own path, never looked up by a file name.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "host/host_system.h"
#include "host/spawn_posix.h"

extern char** environ;

namespace merry {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kShell = "/bin/sh";

// A game asked to end gets SIGTERM, and what is left of it SIGKILL this much later.
constexpr milliseconds kEndGrace{3000};
// A process that outlives SIGKILL this long is stuck in the kernel: the launcher goes on.
constexpr milliseconds kKilledGoneLimit{2000};
// How often the wait looks at the game where nothing tells it: a stop from the terminal, the end
// where the system has no process descriptors, the group's last processes.
constexpr milliseconds kLookPeriod{100};
constexpr milliseconds kGroupLookPeriod{10};
// How often, once the shell has ended, the wait asks whether the game is still to be seen: a few
// times a second: soon enough after a window closes, at next to no cost.
constexpr milliseconds kSeenLookPeriod{333};
// A game started without a terminal that shows no window this long after its start, or after
// the user chose to wait on, is asked about.
constexpr milliseconds kUnseenLimit{3000};
constexpr milliseconds kUnseenAgain{30000};
// A starter that hands the game on and ends (`xclock &`, a wrapper script) is gone before the
// game has connected to the display: its windowless processes get this long for a window.
constexpr milliseconds kWindowGrace{900};

// The game running now, for EndRunningShell on any thread: its process group (0 while none runs),
// the request, and the event that wakes the wait at once (made with the first game, then kept).
std::atomic<pid_t> runningGroup{0};
std::atomic<bool> endRequested{false};
std::atomic<int> endWake{-1};
// The signal the game's processes get first when it is ended: SIGTERM as a user's request,
// SIGHUP when the display is gone, as when a terminal is.
std::atomic<int> firstEndSignal{SIGTERM};
// The clock of a game's run time: the steady clock, or a test's.
std::atomic<GameClock> gameClock{nullptr};

Clock::time_point GameNow() {
  const GameClock clock = gameClock.load();
  return clock != nullptr ? clock() : Clock::now();
}

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

std::vector<char*> ArgumentPointers(std::vector<std::string>& args) {
  std::vector<char*> pointers;
  pointers.reserve(args.size() + 1);
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Whether the launcher was started from a terminal and has it: not when it runs in the
// background of a shell, whose terminal is not the launcher's to give away.
bool HasTerminal() {
  return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Makes `group` the terminal's foreground group. The launcher may ask from the background (its
// game has the terminal): SIGTTOU, which would stop it for that, is held back meanwhile.
void GiveTerminalTo(pid_t group) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  tcsetpgrp(STDIN_FILENO, group);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Puts the terminal's modes back as they were before the game. The launcher has the terminal
// again by now; SIGTTOU is held back all the same, as for the terminal's hand-over.
void PutBackTerminalSettings(const termios& settings) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &settings);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The event that wakes the wait when a game is to end, emptied of a request that came too late
// for the game before.
int EndWake() {
  int wake = endWake.load();
  if (wake < 0) {
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    endWake.store(wake);
  }
  uint64_t taken = 0;
  if (wake >= 0 && read(wake, &taken, sizeof taken) < 0) taken = 0;  // nothing was waiting
  return wake;
}

// A descriptor that is readable once the process has ended, or -1 on a system without them.
int ProcessDescriptor(pid_t process) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, process, 0));
#else
  (void)process;
  return -1;
#endif
}

// Starts the shell in a process group of its own, which gets the terminal when `withTerminal`.
// The group is made, and the terminal given, both in the child before the shell starts and here,
// so that neither waits on the other: the game reads the terminal from its first instruction,
// and is in its group when this returns. The game's standard error is `errors` unless that is -1.
int SpawnShell(std::vector<char*>& argv, bool withTerminal, int errors, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  CloseAllButStandardStreams(actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
  if (withTerminal) posix_spawn_file_actions_addtcsetpgrp_np(&actions, STDIN_FILENO);
#endif
  posix_spawnattr_t attributes;
  InitChildInOwnGroup(attributes, POSIX_SPAWN_SETSIGDEF);
  // Ctrl+C and Ctrl+\ belong to the game, which gets their default actions.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &interrupts);
  const int error = posix_spawn(&child, kShell, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  setpgid(child, child);  // refused once the shell runs: it is in its group then
  // Only while the launcher still has it: a game that handed it on keeps that.
  if (withTerminal && tcgetpgrp(STDIN_FILENO) == getpgrp()) GiveTerminalTo(child);
  return 0;
}

// The shell the launcher waits for, which leads the game's process group.
struct RunningShell {
  pid_t group = 0;             // the shell's process id, also the group's
  std::vector<pid_t> earlier;  // descendants left by earlier games: not this game's
  int ended = -1;              // readable once the shell has ended; -1 where there is none
  int wake = -1;  // readable once the game is asked to end; -1 when it could not be made
  bool withTerminal = false;
  const GameWatch* watch = nullptr;
  bool quitSeen = false;  // a quit was asked for: a stopped game is ended then
  bool ending = false;    // asked to end: the first signal sent
  bool killed = false;    // SIGKILL sent
  Clock::time_point killAt;
  // Watching for a game that has neither window nor terminal (the launcher started without one).
  bool watchUnseen = false;
  bool askingUnseen = false;  // the question is on the screen
  Clock::time_point unseenSince;
  Clock::time_point lookedAt;
};

// The game's own descendants: what it started, also outside its group.
std::vector<Descendant> GameDescendants(const RunningShell& run) {
  std::vector<Descendant> left = LiveDescendants();
  std::erase_if(left, [&run](const Descendant& d) {
    return std::find(run.earlier.begin(), run.earlier.end(), d.pid) != run.earlier.end();
  });
  return left;
}

void SignalGame(const RunningShell& run, int signal) {
  kill(-run.group, signal);
  for (const Descendant& d : GameDescendants(run)) {
    if (d.group != run.group) kill(d.pid, signal);
  }
}

void BeginEnding(RunningShell& run) {
  run.ending = true;
  run.killAt = Clock::now() + kEndGrace;
  SignalGame(run, firstEndSignal.load());
  // A stopped process would take the SIGTERM only once it goes on.
  SignalGame(run, SIGCONT);
}

// SIGKILL to what is left of a game asked to end, once its time is up.
void KillWhenDue(RunningShell& run) {
  if (!run.ending || run.killed || Clock::now() < run.killAt) return;
  SignalGame(run, SIGKILL);
  run.killed = true;
}

// The state letter of /proc/ENTRY ('R', 'S', 'T' for stopped, 'Z' for ended...) when it is a
// process of the group, else 0. An ended one stays until its parent collects it, for the game's
// orphans init, which in a container may never do so.
char MemberState(const char* entry, pid_t group) {
  const std::string path = std::string("/proc/") + entry + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char stat[512] = {};
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return 0;
  // "PID (NAME) STATE PPID PGRP ...": the name may hold anything, also blanks and parentheses.
  const char* afterName = std::strrchr(stat, ')');
  char state = 0;
  int parent = 0;
  int processGroup = 0;
  if (afterName == nullptr ||
      std::sscanf(afterName + 1, " %c %d %d", &state, &parent, &processGroup) != 3) {
    return 0;
  }
  return processGroup == group ? state : char{0};
}

bool IsLive(char state) {
  return state != 0 && state != 'Z' && state != 'X';
}
bool IsStopped(char state) {
  return state == 'T' || state == 't';
}

// Whether a process of the group is in a state `wanted` accepts; true when /proc cannot tell.
bool GroupHasProcess(pid_t group, bool (*wanted)(char)) {
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return true;  // no way to tell the ended ones apart
  bool found = false;
  while (const dirent* entry = readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (wanted(MemberState(entry->d_name, group))) {
      found = true;
      break;
    }
  }
  closedir(processes);
  return found;
}

bool GroupHasLiveProcess(pid_t group) {
  return GroupHasProcess(group, IsLive);
}

// A game started without a terminal that shows no window is a black screen where keys go
// nowhere: a few seconds on, the launcher shows itself and asks what to do. A window that comes
// meanwhile takes the question away.
void LookForUnseenGame(RunningShell& run) {
  if (!run.watchUnseen || run.ending) return;
  const Clock::time_point now = Clock::now();
  if (!run.askingUnseen && now - run.lookedAt < kSeenLookPeriod) return;
  run.lookedAt = now;
  std::vector<pid_t> processes;
  for (const Descendant& d : GameDescendants(run)) processes.push_back(d.pid);
  const WindowsOnDisplay windows = run.watch->windowsOf(processes);
  if (windows == WindowsOnDisplay::kCannotTell) {
    run.watchUnseen = false;  // nothing would tell the question's answer either
  }
  if (windows != WindowsOnDisplay::kNone) {
    if (run.askingUnseen) run.watch->seenAgain();
    run.askingUnseen = false;
    // A game that has shown a window is no trap: from now on the wait sleeps until the shell
    // ends, as for any game, and costs nothing.
    run.watchUnseen = false;
    return;
  }
  if (!run.askingUnseen && now - run.unseenSince < kUnseenLimit) return;
  const bool first = !run.askingUnseen;
  run.askingUnseen = true;
  switch (run.watch->unseen(first)) {
    case UnseenGameAnswer::kEnd:
      run.askingUnseen = false;
      BeginEnding(run);
      return;
    case UnseenGameAnswer::kWaitHidden:
      run.askingUnseen = false;
      run.unseenSince = now + kUnseenAgain - kUnseenLimit;
      return;
    case UnseenGameAnswer::kUndecided:
      return;
  }
}

// How long the wait may sleep: for ever where the shell's end and the request both wake it.
int SleepLimit(const RunningShell& run) {
  milliseconds limit = milliseconds::max();
  if (run.withTerminal || run.ended < 0 || run.wake < 0 || run.quitSeen) limit = kLookPeriod;
  if (run.watchUnseen)
    limit = std::min(limit, run.askingUnseen ? milliseconds{0} : kSeenLookPeriod);
  if (run.ending && !run.killed) {
    const auto left = std::chrono::ceil<milliseconds>(run.killAt - Clock::now());
    limit = std::clamp(left, milliseconds{0}, limit);
  }
  return limit == milliseconds::max() ? -1 : static_cast<int>(limit.count());
}

// Sleeps until the shell may have ended or stopped, or a request to end came, or the limit.
void SleepUntilSomethingHappens(RunningShell& run) {
  pollfd watched[2] = {{run.ended, POLLIN, 0}, {run.wake, POLLIN, 0}};
  if (poll(watched, 2, SleepLimit(run)) > 0 && (watched[1].revents & POLLIN) != 0) {
    uint64_t taken = 0;
    if (read(run.wake, &taken, sizeof taken) < 0) taken = 0;  // taken already
  }
  if (endRequested.load() && !run.ending) BeginEnding(run);
  // A game that is stopped cannot end by itself, and the launcher cannot resume it where it
  // cannot give it the terminal (it runs in the background of a shell): a quit ends it.
  if (!run.quitSeen && run.watch->quitAsked) run.quitSeen = run.watch->quitAsked();
  if (run.quitSeen && !run.ending && GroupHasProcess(run.group, IsStopped)) BeginEnding(run);
  LookForUnseenGame(run);
  KillWhenDue(run);
}

// A game stopped from the terminal (Ctrl+Z, a read or a mode change out of turn) goes on at
// once, with the terminal: the launcher has no job control to resume it later, and a stopped game
// behind the hidden launcher would look hung. A stop sent on purpose (SIGSTOP) is left to the
// sender, as is any stop of a game that does not have the terminal.
void GoOnAfterStop(const RunningShell& run, int signal) {
  if (!run.withTerminal) return;
  if (signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU) return;
  GiveTerminalTo(run.group);
  kill(-run.group, SIGCONT);
}

// Waits for the shell to end, and notes how.
void WaitForShell(RunningShell& run, ShellOutcome& outcome) {
  for (;;) {
    int status = 0;
    const pid_t seen = waitpid(run.group, &status, WNOHANG | WUNTRACED);
    if (seen < 0 && errno != EINTR) return;
    if (seen == run.group && WIFSTOPPED(status)) GoOnAfterStop(run, WSTOPSIG(status));
    if (seen == run.group && WIFEXITED(status)) {
      outcome.exitStatus = WEXITSTATUS(status);
      return;
    }
    if (seen == run.group && WIFSIGNALED(status)) {
      outcome.endSignal = WTERMSIG(status);
      return;
    }
    SleepUntilSomethingHappens(run);
  }
}

// After a game asked to end: waits until none of its processes is left (a background one may
// outlive the shell), killing those still there when the time is up.
void WaitForGroupToGo(RunningShell& run) {
  while (GroupHasLiveProcess(run.group) || !GameDescendants(run).empty()) {
    ReapEndedChildren();
    KillWhenDue(run);
    if (run.killed && Clock::now() >= run.killAt + kKilledGoneLimit) return;
    std::this_thread::sleep_for(kGroupLookPeriod);
  }
}

// Whether the game is still to be seen, its shell gone: one of what it started has the
// terminal's foreground or a window on the display; where the display cannot tell, one of its
// group is left.
bool StillSeen(const RunningShell& run, const std::vector<Descendant>& left) {
  if (run.withTerminal) {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    for (const Descendant& d : left) {
      if (foreground != getpgrp() && d.group == foreground) return true;
    }
  }
  WindowsOnDisplay windows = WindowsOnDisplay::kCannotTell;
  if (run.watch->windowsOf) {
    std::vector<pid_t> processes;
    processes.reserve(left.size());
    for (const Descendant& d : left) processes.push_back(d.pid);
    windows = run.watch->windowsOf(processes);
  }
  if (windows != WindowsOnDisplay::kCannotTell) return windows == WindowsOnDisplay::kSome;
  return std::any_of(left.begin(), left.end(),
                     [&run](const Descendant& d) { return d.group == run.group; });
}

// Whether the display says one of the processes has a window.
bool WindowShown(const RunningShell& run, const std::vector<Descendant>& left) {
  if (!run.watch->windowsOf) return false;
  std::vector<pid_t> processes;
  processes.reserve(left.size());
  for (const Descendant& d : left) processes.push_back(d.pid);
  return run.watch->windowsOf(processes) == WindowsOnDisplay::kSome;
}

// After the shell: waits while the game is to be seen (a window it left, `xclock &`), and ends it
// when asked to meanwhile. What is left unseen runs on, and is reaped when it ends. Tells whether
// the game was seen after its shell.
bool WaitWhileSeen(RunningShell& run) {
  const Clock::time_point graceOver = Clock::now() + kWindowGrace;
  std::vector<Descendant> left;
  bool seen = false;
  for (;;) {
    ReapEndedChildren();
    // While the display says a window is up, the processes known are asked of again: a window
    // up means its process is alive, and the look costs one question to the display.
    if (left.empty() || !WindowShown(run, left)) {
      left = GameDescendants(run);
      if (left.empty()) return seen;
      if (StillSeen(run, left)) {
        seen = true;
      } else if (Clock::now() >= graceOver) {
        return seen;
      }
    } else {
      seen = true;
    }
    pollfd wake{run.wake, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(kSeenLookPeriod.count())) > 0) {
      uint64_t taken = 0;
      if (read(run.wake, &taken, sizeof taken) < 0) taken = 0;  // taken already
    }
    if (endRequested.load() || (run.watch->quitAsked && run.watch->quitAsked())) {
      BeginEnding(run);
      return seen;
    }
  }
}

// The wait in progress, for an ending asked for on its own thread (EndRunningShellAndWait).
RunningShell* waitOnThisThread = nullptr;
thread_local bool isWaitingThread = false;

}  // namespace

ShellOutcome RunShellAndWait(const std::string& command, const GameWatch& watch) {
  std::vector<std::string> args{"sh"};
  if (!command.empty()) {
    // After "--" the command is the shell's operand even when it starts with - or +.
    args.insert(args.end(), {"-c", "--", command});
  }
  std::vector<char*> argv = ArgumentPointers(args);
  // As a shell does while a command runs: the launcher ignores Ctrl+C and Ctrl+\ until the game
  // has ended (they reach only the game from the terminal, which the game's group has).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  RunningShell run;
  run.wake = EndWake();
  run.watch = &watch;
  endRequested.store(false);
  firstEndSignal.store(SIGTERM);
  run.withTerminal = HasTerminal();
  run.watchUnseen = isatty(STDIN_FILENO) == 0 && watch.windowsOf && watch.unseen && watch.seenAgain;
  run.unseenSince = Clock::now();
  // As a shell's job control does: a game that ends without putting back the terminal's modes
  // (killed, or crashed) does not leave it raw and silent for the user.
  termios settings{};
  const bool settingsKept = run.withTerminal && tcgetattr(STDIN_FILENO, &settings) == 0;
  BecomeSubreaper();
  ReapEndedChildren();
  for (const Descendant& d : LiveDescendants()) run.earlier.push_back(d.pid);
  ShellOutcome outcome;
  KeepChildForItsWaiter(-1);
  const int errors = StartCopyingGameErrors();
  const Clock::time_point started = GameNow();
  outcome.startError = SpawnShell(argv, run.withTerminal, errors, run.group);
  if (errors >= 0) close(errors);  // the game's now: its end is the pipe's end
  KeepChildForItsWaiter(outcome.startError == 0 ? run.group : 0);
  if (outcome.startError == 0) {
    run.ended = ProcessDescriptor(run.group);
    waitOnThisThread = &run;
    isWaitingThread = true;
    runningGroup.store(run.group);
    WaitForShell(run, outcome);
    outcome.ranFor = GameNow() - started;
    KeepChildForItsWaiter(0);
    run.askingUnseen = false;  // the window shows again for the game's end
    run.watchUnseen = false;
    if (run.withTerminal) GiveTerminalTo(getpgrp());
    if (settingsKept) PutBackTerminalSettings(settings);
    if (!run.ending) outcome.wentOnAfterShell = WaitWhileSeen(run);
    if (run.ending) WaitForGroupToGo(run);
    runningGroup.store(0);
    isWaitingThread = false;
    waitOnThisThread = nullptr;
    if (run.ended >= 0) close(run.ended);
    ReapEndedChildren();
    outcome.endedOnRequest = run.ending;
  }
  outcome.errorTail = StopCopyingGameErrors();
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return outcome;
}

void SetGameClock(GameClock clock) {
  gameClock.store(clock);
}

void EndRunningShell() {
  if (runningGroup.load() == 0) return;
  endRequested.store(true);
  const int wake = endWake.load();
  if (wake < 0) return;  // the wait looks for the request within its period then
  const uint64_t one = 1;
  // An eventfd write of 1 fails only on overflow, which no number of presses reaches.
  const ssize_t written = write(wake, &one, sizeof one);
  (void)written;
}

void EndRunningShellAndWait(int firstSignal) {
  if (runningGroup.load() == 0) return;
  firstEndSignal.store(firstSignal);
  if (isWaitingThread && waitOnThisThread != nullptr) {
    RunningShell& run = *waitOnThisThread;
    if (!run.ending) BeginEnding(run);
    WaitForGroupToGo(run);
    return;
  }
  EndRunningShell();
  while (runningGroup.load() != 0) std::this_thread::sleep_for(kGroupLookPeriod);
}

void WakeRunningShell() {
  const int wake = endWake.load();
  if (runningGroup.load() == 0 || wake < 0) return;
  const uint64_t one = 1;
  const ssize_t written = write(wake, &one, sizeof one);
  (void)written;  // as in EndRunningShell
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

}  // namespace merry
