// Error numbers, their messages and the error trap.
#include "console/errors.h"

#include <utility>

#include "console/console.h"

namespace merry {

std::string_view ErrorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOutOfMemory:
      return "Out of memory";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kPermissionDenied:
      return "Permission denied";
    case kDiskNotReady:
      return "Disk not ready";
    case kDiskMediaError:
      return "Disk-media error";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

namespace {

// Thrown by ContinueAfterError out of the running handler, caught where the error was raised.
struct ResumeAfterError {};

}  // namespace

void InstallErrorTrap(Console& c, std::function<void(Console&)> handler) {
  c.trap.handler = std::move(handler);
  c.trap.errorNumber = 0;
}

void RaiseError(Console& c, int number) {
  if (number <= 0 || number > 255) number = kIllegalFunctionCall;
  ErrorTrap& trap = c.trap;
  if (!trap.handler || trap.handlerRunning) {
    throw BasicError{number, trap.routines.empty() ? "" : trap.routines.back(), {}};
  }
  trap.errorNumber = number;
  trap.handlerRunning = true;
  struct Finished {  // an ending handler unwinds through here too
    ErrorTrap& trap;
    ~Finished() { trap.handlerRunning = false; }
  } finished{trap};
  try {
    trap.handler(c);
  } catch (const ResumeAfterError&) {
    // ContinueAfterError left the handler: go on after the raising statement.
  }
  trap.errorNumber = 0;
}

int ErrorNumber(const Console& c) {
  return c.trap.errorNumber;
}

void ContinueAfterError(Console& c) {
  c.trap.errorNumber = 0;
  // Inside the handler this leaves it at once; the rest of the handler does not run.
  if (c.trap.handlerRunning) throw ResumeAfterError{};
}

RoutineScope::RoutineScope(Console& c, const char* name) : console_(c) {
  c.trap.routines.push_back(name);
}

RoutineScope::~RoutineScope() {
  console_.trap.routines.pop_back();
}

}  // namespace merry
