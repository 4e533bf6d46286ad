// The floor of waking, without drawing or putting anything: one thread woken by a timer at a
// given rate that rings a second one through an eventfd, which sleeps in poll(2), as the
// launcher's program and window threads do once a frame each. What the machine charges for the
// wake-ups alone (on a virtual machine it can be a large part of an idle program's CPU).
// Usage: wake_floor FRAMES_PER_SECOND SECONDS
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
  const double rate = argc > 1 ? std::atof(argv[1]) : 30.0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 12.0;
  if (rate <= 0 || seconds <= 0) {
    std::fprintf(stderr, "usage: wake_floor FRAMES_PER_SECOND SECONDS\n");
    return 2;
  }
  const int ring = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (ring < 0) {
    std::perror("wake_floor: eventfd");
    return 1;
  }
  std::atomic<bool> ended{false};
  std::thread woken([ring, &ended] {
    while (!ended.load()) {
      pollfd fd{ring, POLLIN, 0};
      if (poll(&fd, 1, -1) < 0) continue;
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(ring, &count, sizeof count);
    }
  });
  std::mutex lock;
  std::condition_variable never;
  const auto start = std::chrono::steady_clock::now();
  const auto frames = static_cast<uint64_t>(rate * seconds);
  for (uint64_t frame = 1; frame <= frames; ++frame) {
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(frame) / rate));
    std::unique_lock<std::mutex> held(lock);
    never.wait_until(held, due, [] { return false; });
    const uint64_t one = 1;
    if (write(ring, &one, sizeof one) < 0) break;
  }
  ended.store(true);
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t wrote = write(ring, &one, sizeof one);
  woken.join();
  close(ring);
  return 0;
}
