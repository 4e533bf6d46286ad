// The launcher's own executable on Linux: its absolute real path, read from /proc/self/exe at the
// first start and handed on to every later run, so that each restart runs the same file under
// its own name. A file that is gone by then (a package removed while the launcher runs) is
// still reached through /proc/self/exe, the image the process was started from.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/host_system.h"
#include "host/run_start.h"

namespace merry {

namespace {

constexpr const char* kRunningImage = "/proc/self/exe";
constexpr const char* kExecutableVariable = "MERRY20_EXECUTABLE";

std::string ReadRunningImagePath() {
  char path[4096];
  const ssize_t length = readlink(kRunningImage, path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<size_t>(length));
}

// The path a previous run of this process handed on: "PID PATH". A value that names another
// process (copied into a shell, left by another launcher) is not taken.
std::string HandedOnPath() {
  const char* value = std::getenv(kExecutableVariable);
  if (value == nullptr) return {};
  const std::string text = value;
  unsetenv(kExecutableVariable);  // the games never see it
  const std::string prefix = std::to_string(static_cast<long>(getpid())) + " /";
  if (text.compare(0, prefix.size(), prefix) != 0) return {};
  return text.substr(prefix.size() - 1);
}

std::string& Remembered() {
  static std::string path;
  return path;
}

bool IsExecutableFile(const std::string& path) {
  struct stat s {};
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

void RememberOwnExecutable() {
  std::string& path = Remembered();
  if (!path.empty()) return;
  path = HandedOnPath();
  if (!path.empty()) {
    // Started through /proc/self/exe the process would be named "exe": it keeps the name of its
    // file, as a run started through that file's own path is named.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    prctl(PR_SET_NAME, std::string(name.substr(0, 15)).c_str(), 0, 0, 0);
    return;
  }
  path = ReadRunningImagePath();
}

std::string OwnExecutableToStart() {
  RememberOwnExecutable();
  const std::string& path = Remembered();
  return !path.empty() && IsExecutableFile(path) ? path : kRunningImage;
}

void HandOnOwnExecutable() {
  const std::string& path = Remembered();
  if (path.empty()) return;
  setenv(kExecutableVariable, (std::to_string(static_cast<long>(getpid())) + " " + path).c_str(),
         1);
}

}  // namespace merry
