// The signals by which the launcher is asked to end (SIGTERM, SIGINT, SIGHUP: a desktop logging
// out, Ctrl+C, the terminal closed), one set for the command line and the window alike. They are
// blocked in every thread from the start of main and never handled: the command line takes them
// in its waits, and the window has a thread of its own that turns each into a quit request.
// Blocked signals and the pending ones survive the re-execution after a game, so one that comes
// while the launcher winds down and starts again waits for the new run instead of ending the
// process or being lost.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

namespace merry {

// Blocks the quit signals in the calling thread and so in every thread it starts later.
void BlockQuitSignals();
// Blocks the quit signals and SIGCHLD, which a QuitSignalWatch takes alongside them. Call it
// first thing in main.
void BlockQuitAndChildSignals();

// Waits up to `seconds` for one of the quit signals, which the calling thread has blocked, and
// takes it: its number, 0 when none came (at once with 0 seconds). No other signal is taken.
int TakeQuitSignal(double seconds);
// The name of a quit signal ("SIGTERM"); empty for any other signal.
std::string_view QuitSignalName(int signal);

struct QuitSignalWatch {
  int signals = -1;  // the descriptor the blocked signals are read from
  int stop = -1;     // written to end the watching thread
  std::thread thread;
};

// Starts the thread that calls `quit` (on that thread) for each quit signal that comes, and
// `childEnded` for each SIGCHLD (BlockQuitAndChildSignals has blocked both).
bool StartQuitSignalWatch(QuitSignalWatch& watch, std::function<void()> quit,
                          std::function<void()> childEnded);
// Ends the thread; a signal that comes afterwards stays pending. Every signal it took has been
// turned into a quit request when this returns.
void StopQuitSignalWatch(QuitSignalWatch& watch);

}  // namespace merry
