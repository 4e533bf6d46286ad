// The signals by which the launcher is asked to end (SIGTERM, SIGINT, SIGHUP: a desktop logging
// out, Ctrl+C, the terminal closed). They are blocked in every thread from the start of main, and
// one thread of their own takes them and turns each into a quit request. Blocked signals and the
// pending ones survive the re-execution after a game, so one that comes while the launcher winds
// down and starts again waits for the new run instead of ending the process or being lost.
#pragma once

#include <functional>
#include <thread>

namespace merry {

struct QuitSignalWatch {
  int signals = -1;  // the descriptor the blocked signals are read from
  int stop = -1;     // written to end the watching thread
  std::thread thread;
};

// Blocks the quit signals in the calling thread and so in every thread it starts later. Call it
// first thing in main.
void BlockQuitSignals();
// Starts the thread that calls `quit` (on that thread) for each quit signal that comes, and
// `childEnded` for each SIGCHLD, which is blocked alongside them.
bool StartQuitSignalWatch(QuitSignalWatch& watch, std::function<void()> quit,
                          std::function<void()> childEnded);
// Ends the thread; a signal that comes afterwards stays pending. Every signal it took has been
// turned into a quit request when this returns.
void StopQuitSignalWatch(QuitSignalWatch& watch);

}  // namespace merry
