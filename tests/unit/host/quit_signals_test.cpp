// The one set of quit signals: taken by the command line's wait and by the window's watching
// thread alike, each with its name, and no other signal taken in their place.
#include "host/quit_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

namespace merry {

namespace host_test {
namespace {

struct QuitSignalCase {
  int signal;
  std::string_view name;
};

// What a desktop logging out, Ctrl+C and a closed terminal send.
constexpr QuitSignalCase kQuitSignalCases[] = {
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGHUP, "SIGHUP"},
};

// Runs `body` on a thread of its own, whose blocked signals and thread-directed pending ones are
// its alone: the test program's other threads never see them.
template <typename Body>
void OnOwnThread(Body body) {
  std::thread thread(body);
  thread.join();
}

bool Pending(int signal) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, signal) == 1;
}

TEST(QuitSignals, EachIsBlockedAndTakenOnceWithItsName) {
  for (const QuitSignalCase& quit : kQuitSignalCases) {
    SCOPED_TRACE(quit.name);
    bool blocked = false;
    int taken = -1;
    int takenAgain = -1;
    OnOwnThread([&] {
      BlockQuitSignals();
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      blocked = sigismember(&mask, quit.signal) == 1;
      // Blocked here too, so that a signal the helper left out fails the test, not the program.
      sigset_t guard;
      sigemptyset(&guard);
      sigaddset(&guard, quit.signal);
      pthread_sigmask(SIG_BLOCK, &guard, nullptr);
      pthread_kill(pthread_self(), quit.signal);
      taken = TakeQuitSignal(0);
      takenAgain = TakeQuitSignal(0);
      const timespec now{};
      sigtimedwait(&guard, nullptr, &now);  // not left to the thread's end
    });
    EXPECT_TRUE(blocked);
    EXPECT_EQ(taken, quit.signal);
    EXPECT_EQ(takenAgain, 0);
    EXPECT_EQ(QuitSignalName(quit.signal), quit.name);
  }
}

TEST(QuitSignals, NoOtherSignalIsTakenOrNamed) {
  for (const int other : {SIGCHLD, SIGUSR1, SIGQUIT}) {
    SCOPED_TRACE(other);
    int taken = -1;
    bool leftPending = false;
    OnOwnThread([&] {
      BlockQuitSignals();
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, other);
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      pthread_kill(pthread_self(), other);
      taken = TakeQuitSignal(0);
      leftPending = Pending(other);
      const timespec now{};
      sigtimedwait(&set, nullptr, &now);  // not left to the thread's end
    });
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(leftPending);
    EXPECT_EQ(QuitSignalName(other), "");
  }
}

// In a child of its own, whose every thread has the signals blocked, so that a signal sent to
// the process waits for the watch: how many quit requests and ended children the watch saw.
struct WatchSeen {
  std::mutex mutex;
  std::condition_variable changed;
  int quits = 0;
  int childEnds = 0;

  // Waits, within a bound that only a watch that never answers reaches, for the counts.
  bool WaitFor(int wantedQuits, int wantedChildEnds) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10),
                            [&] { return quits == wantedQuits && childEnds == wantedChildEnds; });
  }
};

// 0 when the watch turned each quit signal into one quit request and SIGCHLD into a collection,
// and left a signal that came after its stop pending; otherwise the number of the step that
// failed.
int WatchInChild() {
  BlockQuitAndChildSignals();
  WatchSeen seen;
  const auto count = [&seen](int WatchSeen::*field) {
    const std::lock_guard<std::mutex> lock(seen.mutex);
    ++(seen.*field);
    seen.changed.notify_all();
  };
  QuitSignalWatch watch;
  if (!StartQuitSignalWatch(
          watch, [&] { count(&WatchSeen::quits); }, [&] { count(&WatchSeen::childEnds); })) {
    return 1;
  }
  const auto steps = [&seen] {
    int quits = 0;
    for (const QuitSignalCase& quit : kQuitSignalCases) {
      kill(getpid(), quit.signal);
      if (!seen.WaitFor(++quits, 0)) return 2;
    }
    kill(getpid(), SIGCHLD);
    return seen.WaitFor(quits, 1) ? 0 : 3;
  };
  const int failedStep = steps();
  StopQuitSignalWatch(watch);
  if (failedStep != 0) return failedStep;
  kill(getpid(), SIGTERM);
  return TakeQuitSignal(0) == SIGTERM ? 0 : 4;
}

TEST(QuitSignalWatch, TakesEachQuitSignalAndEndedChildrenUntilItStops) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WatchInChild());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
}

}  // namespace
}  // namespace host_test

}  // namespace merry
