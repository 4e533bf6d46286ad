// The names of the fatal signals, those by which a program fails of itself (it crashed), as
// POSIX shells write them. Apart from the rest of the host so that test hosts which stand in for
// the shell still have them.
#include <signal.h>

#include "host/host_system.h"

namespace merry {

std::string_view FatalSignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "Segmentation fault";
    case SIGBUS:
      return "Bus error";
    case SIGILL:
      return "Illegal instruction";
    case SIGFPE:
      return "Floating point exception";
    case SIGABRT:
      return "Aborted";
    default:
      return {};
  }
}

}  // namespace merry
