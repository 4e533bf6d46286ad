// The machine the program runs on. Every routine of the program reaches the display, the
// speaker, the keyboard and the host through a Console and the operations declared here.
//
// Who may touch what:
// - The program's thread (the launcher, the catalogue, the bonus game, and the platform's
//   callbacks, which the console calls on it) owns the fields above `lock`.
// - The fields below `lock` are shared with the platform's threads (the window's, the audio
//   callback's): only with `lock` held, which the annotations let Clang check
//   (-Wthread-safety). A platform reaches them only through console/platform_interface.h.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/errors.h"
#include "console/frame.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/platform_interface.h"
#include "console/speaker.h"
#include "console/thread_annotations.h"
#include "console/wait.h"

namespace merry {

struct Console {
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Owned by the program's thread.
  Display display;
  ErrorTrap trap;
  uint32_t randomState = 0x50000;
  std::vector<std::string> arguments;  // the program's arguments, passed on by a restart
  uint64_t publishedGeneration = 0;    // display generation of the last published frame
  bool waitingForOutside = false;      // the running pause waits for another program
  PlatformCallbacks platform;          // set by the platform before the program runs

  // Shared with the platform's threads: guarded by `lock`, changes announced through `wake`.
  ConsoleMutex lock;
  std::condition_variable wake;
  Speaker speaker GUARDED_BY(lock);
  Keyboard keyboard GUARDED_BY(lock);
  Frame published GUARDED_BY(lock);
  bool quitRequested GUARDED_BY(lock) = false;  // the window was closed, a quit signal
  // The period from which the clock's passing can end the program's wait; UINT64_MAX: it cannot.
  uint64_t wakeAtPeriod GUARDED_BY(lock) = UINT64_MAX;
  // Times a sleeping wait woke at its time base's deadline, for measurements.
  uint64_t wakeUpsAtDeadline GUARDED_BY(lock) = 0;
  // Back from a launched game: the program waits until the window's thread has taken the events
  // that came with "show window" (a quit among them).
  uint64_t showsAsked GUARDED_BY(lock) = 0;
  uint64_t showsAnswered GUARDED_BY(lock) = 0;
};

// The time base, with the console's lock held: lets `periods` periods pass and tells whether a
// waiting program has to be woken to look at its condition again.
bool AdvanceClock(Console& c, uint32_t periods) REQUIRES(c.lock);
// For a time base that sleeps between wake-ups, with the console's lock held: the first period
// after now at which AdvanceClock would tell to wake the program; UINT64_MAX while no wait of the
// program can end by the clock.
uint64_t NextWakePeriod(const Console& c) REQUIRES(c.lock);

}  // namespace merry
