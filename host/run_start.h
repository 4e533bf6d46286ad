// What the host system needs before anything else of a run: the standard streams made safe and
// the launcher's own executable noted. Called first thing in main, before any thread starts.
#pragma once

namespace merry {

// Opens those of the standard streams (descriptors 0, 1 and 2) that are closed on /dev/null, so
// that the display connection or a file opened later cannot take their place and receive what
// is written to standard error. Called first thing in main.
void OpenClosedStandardStreams();

// Notes the absolute path of the launcher's own executable, or takes the one the previous run of
// this process handed on (and removes it from the environment). Called first thing in main.
void RememberOwnExecutable();

}  // namespace merry
