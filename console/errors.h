// Numbered errors, the error trap, and the ways the program ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace merry {

struct Console;

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// An error that no trap took: it unwinds to the program's entry, which reports it.
struct BasicError {
  int number = 0;
  std::string where;   // the routine that was running when it was raised
  std::string detail;  // the host's own account for standard error: "MERRYMKR.DAT: Is a directory"
};

// The program ends with this exit status (the end of the program, a closed window, a report).
struct ProgramEnd {
  int status = 0;
};

// The program asks to be started again from its beginning with the same arguments.
struct RestartRequest {};

struct ErrorTrap {
  std::function<void(Console&)> handler;  // empty: no trap installed
  bool handlerRunning = false;
  int errorNumber = 0;
  std::vector<const char*> routines;  // names of the running routines, innermost last
};

// The message of an error number, "Unprintable error" for numbers without one.
std::string_view ErrorMessage(int number);

void InstallErrorTrap(Console& c, std::function<void(Console&)> handler);
// Raises error `number` (0 or above 255 raise 5). With a trap installed and idle the handler runs
// at once and, when it resumes, RaiseError returns: the caller goes on with its next statement.
// Otherwise BasicError is thrown.
void RaiseError(Console& c, int number);
int ErrorNumber(const Console& c);
// Leaves the running handler at once (the rest of the handler does not run): the program goes
// on after the statement that raised. Outside a handler it only clears the error number.
void ContinueAfterError(Console& c);

// Raised by the console's operations when they are given a value outside their range; the
// operation then does nothing more.
inline void Refuse(Console& c) {
  RaiseError(c, kIllegalFunctionCall);
}

// Names the routine running in this scope in the report of an unhandled error.
class RoutineScope {
 public:
  RoutineScope(Console& c, const char* name);
  ~RoutineScope();
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;

 private:
  Console& console_;
};

}  // namespace merry
