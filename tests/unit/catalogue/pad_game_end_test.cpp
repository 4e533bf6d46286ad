// Back and Start held together on a pad for a second end the chosen game with everything it
// started, in the headless runner as in the window.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a process of `group` is alive (a zombie waiting for its reaper is not).
bool GroupAlive(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...: the name may hold blanks, so read after its ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, processGroup = 0;
    rest >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

class PadGameEndTest : public CatalogueTest {
 protected:
  // Chooses game 1 and holds Back and Start from 0.1 s into the game for `holdSeconds`;
  // the seconds the game took.
  double RunHolding(double holdSeconds) {
    ShowMenu();
    Type("1<Enter>y<Enter><pad-down:back><pad-down:start><wait:" + std::to_string(holdSeconds) +
         "><pad-up:back><pad-up:start>");
    const Clock::time_point start = Clock::now();
    restarted = Choose();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  bool restarted = false;
};

TEST_F(PadGameEndTest, TheHeldCombinationEndsTheGameAndAllItStarted) {
  InTestFolder([&] {  // the game runs in the launcher's working folder
    WriteCatalogue(Record("Sleeper", "echo $$>g;sleep 300&sleep 300"));
    const double seconds = RunHolding(1.5);
    EXPECT_TRUE(restarted) << "the launcher comes back as after any game";
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 60.0) << "the game ran on";
    pid_t group = 0;
    std::ifstream(Here("g")) >> group;
    ASSERT_GT(group, 0);
    EXPECT_FALSE(GroupAlive(group)) << "a process of the game's group is left";
  });
}

TEST_F(PadGameEndTest, AShortHoldOrTheHotkeyTurnedOffLeavesTheGameRunning) {
  InTestFolder([&] {
    WriteCatalogue(Record("Short", "sleep 2"));
    EXPECT_GT(RunHolding(0.5), 1.9) << "half a second is no hold";
    h.pad.exitHotkey = false;
    h.keys.clear();
    h.nextKey = 0;
    h.pad.held.clear();
    CloseCatalogue(catalogue);
    EXPECT_GT(RunHolding(1.5), 1.9) << "--no-pad-exit";
  });
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
