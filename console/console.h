// The machine the program runs on. Every routine of the program reaches the display, the
// speaker, the keyboard and the host through a Console and the operations declared here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/errors.h"
#include "console/frame.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/speaker.h"
#include "console/wait.h"

struct Console {
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Owned by the program's thread.
  Display display;
  ErrorTrap trap;
  uint32_t randomState = 0x50000;
  std::vector<std::string> arguments;  // the program's arguments, passed on by a restart
  uint64_t publishedGeneration = 0;    // display generation of the last published frame

  // Shared with the platform's threads: guarded by `lock`, changes announced through `wake`.
  std::mutex lock;
  std::condition_variable wake;
  Speaker speaker;
  Keyboard keyboard;
  Frame published;
  bool quitRequested = false;          // the window was closed
  uint64_t wakeAtPeriod = UINT64_MAX;  // a pause ends at this period of the time base

  void* platform = nullptr;  // the platform's own state
};
