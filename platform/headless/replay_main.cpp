// merry20-replay: runs the launcher in virtual time in the current directory, typing a key
// script, and writes pictures and the sound log on request.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "console/test_only.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

constexpr int kUsageStatus = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: merry20-replay [--keys SCRIPT] [--until SECONDS] [--png SECONDS:FILE]...\n"
               "                      [--sound-log FILE] [--sound-wav FILE] [--] TAIL...\n");
  return kUsageStatus;
}

bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && seconds >= 0;
}

struct Replay {
  Headless h;
  std::string soundLog;
  std::string soundWav;
  int failedPictures = 0;
};

// "SECONDS:FILE": the frame shown at that moment is written to FILE.
bool AddPicture(Replay& r, const std::string& request) {
  const size_t colon = request.find(':');
  double seconds = 0;
  if (colon == std::string::npos || !ParseSeconds(request.substr(0, colon), seconds)) return false;
  const std::string file = request.substr(colon + 1);
  r.h.atPeriod.emplace_back(SecondsToPeriods(seconds), [file, &r](const Frame& f) {
    if (!WriteFramePng(f, file)) {
      std::fprintf(stderr, "merry20-replay: cannot write %s\n", file.c_str());
      ++r.failedPictures;
    }
  });
  return true;
}

// Takes one flag into the replay; 0 when it was taken, else the status to end with.
int TakeFlag(Replay& r, const FlagUse& flag) {
  double seconds = 0;
  std::string error;
  switch (flag.name) {
    case FlagName::kKeys:
      r.h.keys = ParseKeyScript(flag.value, &error);
      if (error.empty()) return 0;
      std::fprintf(stderr, "merry20-replay: %s\n", error.c_str());
      return kUsageStatus;
    case FlagName::kUntil:
      if (!ParseSeconds(flag.value, seconds)) return Usage();
      r.h.untilPeriod = SecondsToPeriods(seconds);
      return 0;
    case FlagName::kPicture:
      return AddPicture(r, flag.value) ? 0 : Usage();
    case FlagName::kSoundLog:
      r.soundLog = flag.value;
      return 0;
    case FlagName::kSoundWav:
      r.soundWav = flag.value;
      return 0;
    default:
      return Usage();
  }
}

// Writes the sound log and the sound file asked for; false when the sound file cannot be written.
bool WriteSound(const Replay& r, const std::vector<SoundLogEntry>& log) {
  if (!r.soundLog.empty()) {
    std::ofstream out(r.soundLog);
    for (const SoundLogEntry& item : log) {
      out << item.startPeriod << ' ' << item.pitchHz << ' ' << item.lengthPeriods << '\n';
    }
  }
  if (!r.soundWav.empty() && !WriteSoundWav(log, r.soundWav)) {
    std::fprintf(stderr, "merry20-replay: cannot write %s\n", r.soundWav.c_str());
    return false;
  }
  return true;
}

}  // namespace

}  // namespace merry

int main(int argc, char** argv) {
  using namespace merry;
  const Arguments arguments =
      ReadArguments(std::vector<std::string>(argv + 1, argv + argc), FlagProgram::kReplay);
  if (!arguments.error.empty() || !arguments.unknownFlags.empty()) return Usage();
  Replay r;
  for (const FlagUse& flag : arguments.flags) {
    if (const int status = TakeFlag(r, flag); status != 0) return status;
  }
  Console c;
  c.arguments = arguments.tailWords;
  const std::string commandTail = JoinCommandTail(arguments.tailWords);
  const HeadlessResult result =
      RunHeadless(c, r.h, [&](Console& con) { RunLauncher(con, commandTail); });
  if (!WriteSound(r, SoundLog(c))) return 1;
  if (result.restartRequested) {
    std::printf("merry20-replay: the launcher asked to be started again\n");
    return 0;
  }
  return r.failedPictures > 0 && result.status == 0 ? 1 : result.status;
}
