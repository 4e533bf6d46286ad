// What every child the launcher starts begins with, however it is started (posix_spawn).
#pragma once

#include <spawn.h>

namespace merry {

// The child gets no descriptor of the launcher's beyond the standard streams, also none that a
// library opened without close-on-exec (the display connection, the sound device). Before glibc
// 2.34 only those marked close-on-exec are closed.
void CloseAllButStandardStreams(posix_spawn_file_actions_t& actions);

// Initialises `attributes` for a child in a process group of its own, out of the launcher's (so
// that Ctrl+C at the launcher's terminal is not the child's unless it gets the terminal), with no
// signal held back; `moreFlags` are the caller's other POSIX_SPAWN_* flags.
void InitChildInOwnGroup(posix_spawnattr_t& attributes, short moreFlags);

}  // namespace merry
