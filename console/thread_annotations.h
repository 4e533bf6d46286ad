// Clang's thread-safety annotations, and the console's lock as a capability they know: the
// standard library's mutex carries no annotations, so the console wraps it. Other compilers see
// plain code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace merry {

#if defined(__clang__)
#define MERRY_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define MERRY_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) MERRY_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY MERRY_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) MERRY_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) MERRY_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) MERRY_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) MERRY_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) MERRY_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) MERRY_THREAD_ATTRIBUTE(assert_capability(x))

// The console's lock. `AssertHeld` tells the analysis what a caller's contract says: code that is
// only ever called with the lock held (a wait's condition) states it where the analysis cannot
// follow the call.
class CAPABILITY("mutex") ConsoleMutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  friend class ConsoleGuard;
  std::mutex mutex_;
};

// Holds the console's lock for a scope; a condition variable waits on it.
class SCOPED_CAPABILITY ConsoleGuard {
 public:
  explicit ConsoleGuard(ConsoleMutex& m) ACQUIRE(m) : held_(m.mutex_) {}
  ~ConsoleGuard() RELEASE() = default;
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

  // Runs `run(work)` with the lock released meanwhile.
  void RunUnlocked(void (*run)(void*), void* work) {
    held_.unlock();
    try {
      run(work);
    } catch (...) {
      held_.lock();
      throw;
    }
    held_.lock();
  }
  // The lock is released while it sleeps and held again when it returns.
  void Sleep(std::condition_variable& wake) { wake.wait(held_); }
  template <typename Done>
  void SleepUntilHolds(std::condition_variable& wake, Done done) {
    wake.wait(held_, done);
  }
  // False when the deadline passed.
  bool SleepUntil(std::condition_variable& wake, std::chrono::steady_clock::time_point deadline) {
    return wake.wait_until(held_, deadline) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> held_;
};

}  // namespace merry
