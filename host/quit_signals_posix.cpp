// The quit signals read through a signalfd by a thread of their own: the program's threads never
// run a signal handler, and stopping the thread is an event on a descriptor, not a signal.
#include "host/quit_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace merry {

namespace {

// The quit signals, and SIGCHLD: a process a game left behind is the launcher's to collect when
// it ends, also while the menu runs.
sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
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
  const sigset_t set = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StartQuitSignalWatch(QuitSignalWatch& watch, std::function<void()> quit,
                          std::function<void()> childEnded) {
  const sigset_t set = QuitSignals();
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
