// What a platform (platform/sdl, platform/headless) sees of the console, all of it: the table of
// callbacks it sets on the console (its time base among them), and the few calls through which it
// hands keys in, takes frames out, moves the clock and asks the program to quit. A platform never
// touches the console's fields or its lock. console/README.md lists them as the host's duties.
//
// Threads: the callbacks are called on the program's thread. The calls taking a `Console&` may be
// made on any thread without the console held; those taking a `HeldConsole&` only inside a
// time base callback's or `WithConsoleHeld`'s work, which holds the console's lock for them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "console/frame.h"
#include "console/keyboard.h"

namespace merry {

struct Console;
// The console with its lock held: the proof a caller holds it, given only by the console.
struct HeldConsole;

// Each platform keeps its own state under its own name and hands it to the console as `context`;
// every callback gets it back and casts it to that type.
struct PlatformCallbacks {
  void* context = nullptr;

  // The time base, which the program's wait runs on. The wait is the console's: it calls
  // `clockToNow`, looks at its condition, and then either lets a virtual clock's next period pass
  // (`passPeriod`) or sleeps until the moment `nextMove` gives or until another thread wakes it.
  // Exactly one of `nextMove` and `passPeriod` is set.
  //
  // With the console held, each time the waiting program wakes (and at the start of its wait):
  // brings the clock to how far it has come, and hands in what came with that time (a script's
  // keys). A clock that other threads move may have nothing to do here.
  void (*clockToNow)(void* context, HeldConsole& held) = nullptr;
  // A real clock: when it next moves, that is the moment it reaches NextWakePeriod(held); false
  // when only another thread can end the wait (the sound card's periods, a key, a quit).
  bool (*nextMove)(void* context, const HeldConsole& held,
                   std::chrono::steady_clock::time_point& when) = nullptr;
  // A virtual clock: lets one period pass at once, with the console held; the wait never sleeps.
  void (*passPeriod)(void* context, HeldConsole& held) = nullptr;

  // A new frame was published; the console is not held.
  void (*framePublished)(void* context) = nullptr;
  // The host's time of day in seconds since midnight, with hundredths; the console is not held.
  double (*timeOfDaySeconds)(void* context) = nullptr;
  // Hides the window while a launched game has the screen, and shows it again. After a show the
  // platform calls AnswerWindowShown once its window has taken the events that came with it.
  void (*setWindowHidden)(void* context, bool hidden) = nullptr;
  // Optional. Whether one of the launched game's processes (`count` process ids) has a window on
  // the platform's display: kWindowsNone, kWindowsSome, or kWindowsCannotTell (no way to map
  // windows to processes there). Without it a game's group tells when the game is over.
  int (*windowsOf)(void* context, const int* processes, size_t count) = nullptr;
};
inline constexpr int kWindowsNone = 0;
inline constexpr int kWindowsSome = 1;
inline constexpr int kWindowsCannotTell = 2;

// Set once, before the program runs. A console without a platform throws NoPlatform at its
// first wait, frame, time of day or launched game.
void AttachPlatform(Console& c, const PlatformCallbacks& callbacks);
struct NoPlatform : std::logic_error {
  NoPlatform() : std::logic_error("the console has no platform attached") {}
};

// --- Any thread, the console not held.

// Appends the keys to the type-ahead buffer (a full buffer drops them) and empties `keys`.
void PushKeys(Console& c, std::vector<TypedKey>& keys);
// Ends the launched game the program waits for, with everything it started (SIGTERM, then
// SIGKILL 3 seconds later); the launcher then comes back as after any game. Does nothing when
// no game runs. For a pad's hotkey.
void EndLaunchedGame();
// The display is gone: ends the launched game as a terminal's loss would (SIGHUP, then SIGKILL
// 3 seconds later to what is left) and returns once none of its processes is left, at once when
// no game runs. For the display connection's end, on any thread but the program's.
void EndLaunchedGameAsDisplayLost();
// Collects the processes left by games that have ended since (SIGCHLD came): the launcher is
// their reaper. Any thread.
void CollectEndedProcesses();
// Copies the newest published frame into `into` when it is newer than `shownSequence` (and
// moves that on); false when nothing newer was published.
bool TakeNewestFrame(Console& c, uint64_t& shownSequence, Frame& into);
// The window was closed or a quit signal came: the program ends at its next wait; a launched game
// that is stopped is ended (it could not end by itself), any other is left to end first.
void RequestQuit(Console& c);
// The window's thread has taken the events that came with the last "show window".
void AnswerWindowShown(Console& c);

// Runs `work(HeldConsole&)` with the console's lock held; the program is woken afterwards when
// the work asked for it (WakeProgram).
template <typename Work>
void WithConsoleHeld(Console& c, Work&& work);

// --- With the console held: in a time base's callback or a WithConsoleHeld's work.

// The time base's period now.
uint64_t ClockPeriods(const HeldConsole& held);
// Lets `periods` periods of the time base pass; true (and the program is woken) when a waiting
// program has to look at its condition again.
bool AdvanceClock(HeldConsole& held, uint32_t periods);
// The first period after now at which AdvanceClock would wake the program (the period its wait is
// due: a pause's end, room for a tone, silence); UINT64_MAX while no wait can end by the clock.
uint64_t NextWakePeriod(const HeldConsole& held);
// What the speaker plays now, for the audio output.
struct SpeakerNow {
  int pitchHz = 0;  // 0: silence
  uint64_t clockPeriods = 0;
  uint64_t itemsStarted = 0;  // counts the items begun, so that a new one can be seen
  bool idle = true;           // nothing sounds and nothing waits
};
SpeakerNow SpeakerState(const HeldConsole& held);
void PushKey(HeldConsole& held, TypedKey key);
// The program looks at its wait's condition again once the console is no longer held.
void WakeProgram(HeldConsole& held);
// Runs `work()` with the console's lock released meanwhile (in `clockToNow`: work that takes the
// console itself, such as waking an output that another thread feeds).
template <typename Work>
void WithoutConsoleHeld(HeldConsole& held, Work&& work);

// --- How the two templates call their work.

using HeldWork = void (*)(HeldConsole& held, void* work);
void RunWithConsoleHeld(Console& c, HeldWork run, void* work);
using UnheldWork = void (*)(void* work);
void RunWithoutConsoleHeld(HeldConsole& held, UnheldWork run, void* work);

template <typename Work>
void WithConsoleHeld(Console& c, Work&& work) {
  using W = std::remove_reference_t<Work>;
  RunWithConsoleHeld(
      c, [](HeldConsole& held, void* w) { (*static_cast<W*>(w))(held); }, &work);
}

template <typename Work>
void WithoutConsoleHeld(HeldConsole& held, Work&& work) {
  using W = std::remove_reference_t<Work>;
  RunWithoutConsoleHeld(
      held, [](void* w) { (*static_cast<W*>(w))(); }, &work);
}

}  // namespace merry
