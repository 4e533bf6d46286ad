// Any bytes as a small catalogue and the keys typed into the menu: the run ends only by the quit
// key, by a chosen game's restart or when the time is up, and the catalogue changes only as the
// add and remove dialogs change it. Nothing is really started: this target is its own host.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/fuzz_dialog_keys.h"
#include "host/host_system.h"

namespace merry {

namespace {

std::vector<std::string> commandsRun;

}  // namespace

// The host's side of running a game, in place of the real one: typed paths are command lines,
// and the fuzzer types a great many of them.
ShellOutcome RunShellAndWait(const std::string& command, const GameWatch& /*watch*/) {
  commandsRun.push_back(command);
  ShellOutcome ended;
  ended.exitStatus = 0;
  return ended;
}

// Its games neither crash nor get ended from the window.
void EndRunningShell() {}
void EndRunningShellAndWait(int /*firstSignal*/) {}
void WakeRunningShell() {}

bool CanStartSelf() {
  return true;
}

int ExecuteSelf(const std::vector<std::string>& /*argv*/) {
  __builtin_trap();  // the headless platform never replaces the process
}

}  // namespace merry

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace merry;
  fuzz_catalogue::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace merry;
  fuzz_catalogue::EnterPrivateDirectory();
  commandsRun.clear();
  const std::string broken =
      fuzz_dialog::CheckDialogRun(fuzz_dialog::DecodeInput(data, size), &commandsRun);
  if (!broken.empty()) {
    std::fprintf(stderr, "dialog keys: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
