// A game's standard error seen by the launcher: while the launcher's own standard error is not a
// terminal (a start from the desktop, a log), the game writes into a pipe, which a thread copies
// to the launcher's standard error as it comes, keeping the last bytes for the launcher to tell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "host/host_system.h"
#include "host/spawn_posix.h"

extern char** environ;

namespace merry {

namespace {

// What is copied of the pipe once the copying is asked to stop: what the game wrote before its
// end, not the endless output of something it left running.
constexpr size_t kLastDrain = size_t{1} << 20;

// The game now copied (one at a time, on the waiting thread).
struct Copying {
  int readEnd = -1;
  int stop = -1;  // readable once the copying is to stop
  std::thread thread;
  std::string tail;      // the last kGameErrorTail bytes, or fewer
  bool cut = false;      // bytes before the tail were dropped
  bool allGone = false;  // every writer has closed the pipe
};
Copying copying;

void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the launcher's standard error is gone: the tail is still kept
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// Copies what the pipe holds now; false once nothing more can come or it would wait.
bool CopyOnce(Copying& run, size_t& copied) {
  char bytes[4096];
  const ssize_t got = read(run.readEnd, bytes, sizeof bytes);
  if (got < 0 && errno == EINTR) return true;
  if (got == 0) run.allGone = true;
  if (got <= 0) return false;
  const auto size = static_cast<size_t>(got);
  WriteAll(STDERR_FILENO, bytes, size);
  run.tail.append(bytes, size);
  if (run.tail.size() > kGameErrorTail) {
    run.tail.erase(0, run.tail.size() - kGameErrorTail);
    run.cut = true;
  }
  copied += size;
  return true;
}

void CopyUntilStopped(Copying& run) {
  // A launcher's standard error whose reader has gone must not end the launcher.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  size_t copied = 0;
  for (;;) {
    pollfd watched[2] = {{run.readEnd, POLLIN, 0}, {run.stop, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (!CopyOnce(run, copied) && run.allGone) return;
      continue;
    }
    if ((watched[1].revents & POLLIN) != 0) break;
  }
  // Asked to stop: what is in the pipe now was written before.
  fcntl(run.readEnd, F_SETFL, fcntl(run.readEnd, F_GETFL) | O_NONBLOCK);
  copied = 0;
  while (copied < kLastDrain && CopyOnce(run, copied)) {
  }
}

// What the game left running still holds the pipe: `cat` copies on what it writes, until the last
// of it ends, so that its standard error does not break when the launcher starts afresh.
void HandOnToCat(int readEnd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readEnd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  CloseAllButStandardStreams(actions);
  // Out of the launcher's group, so that Ctrl+C at the launcher's terminal does not end it.
  posix_spawnattr_t attributes;
  InitChildInOwnGroup(attributes, 0);
  char name[] = "cat";
  char* argv[] = {name, nullptr};
  pid_t copier = 0;
  posix_spawn(&copier, "/bin/cat", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int StartCopyingGameErrors() {
  if (isatty(STDERR_FILENO) == 1) return -1;  // the game keeps the terminal
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  copying.readEnd = ends[0];
  copying.stop = stop;
  copying.tail.clear();
  copying.cut = false;
  copying.allGone = false;
  try {
    copying.thread = std::thread(CopyUntilStopped, std::ref(copying));
  } catch (const std::system_error&) {
    close(ends[0]);
    close(ends[1]);
    close(stop);
    copying.readEnd = copying.stop = -1;
    return -1;
  }
  return ends[1];
}

std::string StopCopyingGameErrors() {
  if (copying.readEnd < 0) return {};
  const uint64_t one = 1;
  const ssize_t written = write(copying.stop, &one, sizeof one);
  (void)written;  // a fresh eventfd takes a 1
  copying.thread.join();
  if (!copying.allGone) {
    // The file's flags are shared with `cat`, which waits for what comes.
    fcntl(copying.readEnd, F_SETFL, fcntl(copying.readEnd, F_GETFL) & ~O_NONBLOCK);
    HandOnToCat(copying.readEnd);
  }
  close(copying.readEnd);
  close(copying.stop);
  copying.readEnd = copying.stop = -1;
  std::string tail = std::move(copying.tail);
  copying.tail.clear();
  // A line cut at its start would tell only its end.
  if (copying.cut) {
    const size_t lineEnd = tail.find('\n');
    if (lineEnd != std::string::npos && lineEnd + 1 < tail.size()) tail.erase(0, lineEnd + 1);
  }
  return tail;
}

}  // namespace merry
