// merry20-replay: runs the launcher in virtual time in the current directory, typing a key
// script, and writes pictures and the sound log on request.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/headless/headless.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: merry20-replay [--keys SCRIPT] [--until SECONDS] [--png SECONDS:FILE]...\n"
               "                      [--sound-log FILE] [--sound-wav FILE] [--] TAIL...\n");
  return 2;
}

bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && seconds >= 0;
}

}  // namespace

// Split in the platform-interface step.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int main(int argc, char** argv) {
  Headless h;
  std::string soundLog;
  std::string soundWav;
  std::vector<std::string> tail;
  int failedPictures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--") {
      for (++i; i < argc; ++i) tail.emplace_back(argv[i]);
    } else if (arg == "--keys" && hasValue) {
      std::string error;
      h.keys = ParseKeyScript(argv[++i], &error);
      if (!error.empty()) {
        std::fprintf(stderr, "merry20-replay: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--until" && hasValue) {
      double seconds = 0;
      if (!ParseSeconds(argv[++i], seconds)) return Usage();
      h.untilPeriod = SecondsToPeriods(seconds);
    } else if (arg == "--png" && hasValue) {
      const std::string spec = argv[++i];
      const size_t colon = spec.find(':');
      double seconds = 0;
      if (colon == std::string::npos || !ParseSeconds(spec.substr(0, colon), seconds)) {
        return Usage();
      }
      const std::string file = spec.substr(colon + 1);
      h.atPeriod.emplace_back(SecondsToPeriods(seconds), [file, &failedPictures](const Frame& f) {
        if (!WriteFramePng(f, file)) {
          std::fprintf(stderr, "merry20-replay: cannot write %s\n", file.c_str());
          ++failedPictures;
        }
      });
    } else if (arg == "--sound-log" && hasValue) {
      soundLog = argv[++i];
    } else if (arg == "--sound-wav" && hasValue) {
      soundWav = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      tail.push_back(arg);
    }
  }
  std::string commandTail;
  for (const std::string& word : tail) commandTail += (commandTail.empty() ? "" : " ") + word;

  Console c;
  c.arguments = tail;
  const HeadlessResult result =
      RunHeadless(c, h, [&](Console& con) { RunLauncher(con, commandTail); });
  if (!soundLog.empty()) {
    std::ofstream log(soundLog);
    for (const SoundLogEntry& item : c.speaker.log) {
      log << item.startPeriod << ' ' << item.pitchHz << ' ' << item.lengthPeriods << '\n';
    }
  }
  if (!soundWav.empty() && !WriteSoundWav(c.speaker.log, soundWav)) {
    std::fprintf(stderr, "merry20-replay: cannot write %s\n", soundWav.c_str());
    return 1;
  }
  if (result.restartRequested) {
    std::printf("merry20-replay: the launcher asked to be started again\n");
    return 0;
  }
  return failedPictures > 0 && result.status == 0 ? 1 : result.status;
}
