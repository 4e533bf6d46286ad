// The console with its lock held, as the console hands it to a platform: made only by the
// console's own code, which holds the lock for the handle's life.
#pragma once

#include "console/console.h"

namespace merry {

struct HeldConsole {
  Console& c;
  ConsoleGuard& guard;
  const WaitCondition* done = nullptr;  // in a wait: the program's condition
  bool wakeProgram = false;             // wake the program once the lock is released
};

// The platform's callbacks; NoPlatform when none is attached.
const PlatformCallbacks& AttachedPlatform(const Console& c);

}  // namespace merry
