// The frames the launcher publishes in a headless run: the picture tests' source of real menus,
// backgrounds and dialogs.
#pragma once

#include <string>
#include <vector>

#include "console/frame.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"

namespace merry {

namespace test_support {

struct HeadlessRun {
  std::string tail;  // the command tail
  std::string keys;  // the key script
  double seconds;
};

inline std::vector<Frame> FramesOf(const HeadlessRun& run) {
  Console c;
  Headless h;
  h.keys = ParseKeyScript(run.keys);
  h.untilPeriod = SecondsToPeriods(run.seconds);
  std::vector<Frame> frames;
  h.onFrame = [&frames](const Frame& f) { frames.push_back(f); };
  AttachHeadless(c, h);
  RunHeadless(c, h, [&run](Console& con) { RunLauncher(con, run.tail); });
  return frames;
}

}  // namespace test_support

}  // namespace merry
