// The quit signals on POSIX: taken by sigtimedwait in a wait of the calling thread, or read
// through a signalfd by a thread of their own. The program's threads never run a signal handler,
// and stopping the watching thread is an event on a descriptor, not a signal.
#include "host/quit_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace merry {

namespace {

struct QuitSignal {
  int number;
  std::string_view name;
};

constexpr QuitSignal kQuitSignals[] = {
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGHUP, "SIGHUP"},
};

sigset_t QuitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const QuitSignal& signal : kQuitSignals) sigaddset(&set, signal.number);
  return set;
}

// The quit signals, and SIGCHLD: a process a game left behind is the launcher's to collect when
// it ends, also while the menu runs.
sigset_t WatchedSignalSet() {
  sigset_t set = QuitSignalSet();
  sigaddset(&set, SIGCHLD);
  return set;
}

void Watch(int signals, int stop, const std::function<void()>& quit,
           const std::function<void()>& childEnded) {
  pollfd watched[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((watched[1].revents & POLLIN) != 0) return;
    signalfd_siginfo taken{};
    if (read(signals, &taken, sizeof taken) != static_cast<ssize_t>(sizeof taken)) continue;
    if (taken.ssi_signo == SIGCHLD) {
      childEnded();
    } else {
      quit();
    }
  }
}

}  // namespace

void BlockQuitSignals() {
  const sigset_t set = QuitSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void BlockQuitAndChildSignals() {
  const sigset_t set = WatchedSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int TakeQuitSignal(double seconds) {
  const sigset_t set = QuitSignalSet();
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  const int signal = sigtimedwait(&set, nullptr, &wait);
  return signal > 0 ? signal : 0;
}

std::string_view QuitSignalName(int signal) {
  for (const QuitSignal& quit : kQuitSignals) {
    if (quit.number == signal) return quit.name;
  }
  return {};
}

bool StartQuitSignalWatch(QuitSignalWatch& watch, std::function<void()> quit,
                          std::function<void()> childEnded) {
  const sigset_t set = WatchedSignalSet();
  watch.signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  watch.stop = eventfd(0, EFD_CLOEXEC);
  if (watch.signals < 0 || watch.stop < 0) return false;
  watch.thread =
      std::thread(Watch, watch.signals, watch.stop, std::move(quit), std::move(childEnded));
  return true;
}

void StopQuitSignalWatch(QuitSignalWatch& watch) {
  if (watch.thread.joinable()) {
    const uint64_t one = 1;
    ssize_t written = write(watch.stop, &one, sizeof one);
    (void)written;  // an eventfd write of 1 fails only on overflow, which one write cannot reach
    watch.thread.join();
  }
  if (watch.signals >= 0) close(watch.signals);
  if (watch.stop >= 0) close(watch.stop);
  watch.signals = watch.stop = -1;
}

}  // namespace merry
