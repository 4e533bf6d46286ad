// The standard streams on POSIX at start: a launcher started with one of them closed would
// otherwise give that descriptor to the next file or connection it opens (the display's), and
// what it writes to standard error would go there.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/run_start.h"

namespace merry {

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since those below it are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

}  // namespace merry
