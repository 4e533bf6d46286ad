/*
 * Prepares file actions the caller has already initialised, and attributes it initialises itself,
 * for a later posix_spawn.
 */
#include "host/spawn_posix.h"

#include <signal.h>

namespace merry {

void CloseAllButStandardStreams(posix_spawn_file_actions_t& actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#else
  (void)actions;
#endif
}

void InitChildInOwnGroup(posix_spawnattr_t& attributes, short moreFlags) {
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The flags are set in one call because it replaces the whole flag word; without these two, the
  // mask and group above would be ignored.
  posix_spawnattr_setflags(
      &attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP | moreFlags));
}

}  // namespace merry
