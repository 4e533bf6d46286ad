// Two launchers on one catalogue, each a process of its own: random adds and removals from both
// sides at the same moments, each side checking that the file holds exactly what the changes
// both sides completed imply; and a removal by the real headless launcher under a launcher
// that is in the middle of adding.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "catalogue_fixture.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace catalogue_test {
namespace {

// A line over a pipe, without its line end; empty when the pipe ended.
std::string ReadLine(int fd) {
  std::string line;
  char ch = 0;
  while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}
void WriteLine(int fd, const std::string& line) {
  const std::string bytes = line + "\n";
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(3);
}

std::string Joined(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + ",";
  return joined;
}

// One launcher with its menu, doing what its parent asks, line by line:
// "add NAME" and "remove N" (the game listed as number N, or 1 when none is listed) run the
// dialogs with their keys typed ahead and list the catalogue again, as the menu does, and answer
// what was done; "check NAMES" compares the file's games with the sorted list and answers "ok".
[[noreturn]] void Launcher(const TempDirectory& dir, int requests, int answers) {
  Console c;
  Headless h;
  AttachHeadless(c, h);
  Catalogue catalogue;
  catalogue.file.folder = dir.fd();
  ShowMenuOn(c, catalogue);
  const auto typeAhead = [&](const std::string& script) {
    // A period apart: the type-ahead buffer holds only so many keys.
    uint64_t at = c.speaker.clockPeriods;
    for (ScriptedKey key : ParseKeyScript(script)) {
      key.atPeriod = ++at;
      h.keys.push_back(key);
    }
  };
  for (;;) {
    const std::string request = ReadLine(requests);
    int16_t listChanged = 0;
    if (request.rfind("add ", 0) == 0) {
      const std::string name = request.substr(4);
      typeAhead(std::string(name).append("<Enter>run-").append(name).append("<Enter>y<Enter>"));
      if (AddGameDialog(c, catalogue)) listChanged = 1;
      WriteLine(answers, "added " + name);
    } else if (request.rfind("remove ", 0) == 0) {
      const size_t shown = catalogue.listed.size();
      const int number =
          shown == 0 ? 1 : 1 + std::stoi(request.substr(7)) % static_cast<int>(shown);
      std::string name = "-";
      if (shown > 0) name = FieldText(catalogue.listed[static_cast<size_t>(number - 1)].name);
      name.erase(name.find_last_not_of(' ') + 1);
      typeAhead(std::to_string(number) + "<Enter>y<Enter>");
      if (RemoveGameDialog(c, catalogue)) listChanged = 1;
      WriteLine(answers, "removed " + name);
    } else if (request.rfind("check ", 0) == 0) {
      const std::string onDisk = Joined(NamesOnDisk(dir.path()));
      WriteLine(answers, onDisk == request.substr(6) ? "ok" : "file holds " + onDisk);
    } else {
      _exit(0);
    }
    if (listChanged != 0) {
      CloseCatalogue(catalogue);
      ListCatalogue(c, catalogue);
    }
  }
}

struct Side {
  pid_t pid = -1;
  int requests = -1;
  int answers = -1;
};

Side StartLauncher(const TempDirectory& dir) {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    Launcher(dir, down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  return {pid, down[1], up[0]};
}

int Finish(const Side& side) {
  WriteLine(side.requests, "quit");
  close(side.requests);
  close(side.answers);
  int status = 0;
  waitpid(side.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A side removed `game` ("-" for none): false when it was a game the other side removed
// meanwhile, which is gone already, so nothing more goes.
bool TakeRemoved(std::multiset<std::string>& games, const std::string& game) {
  const auto found = games.find(game);
  if (found != games.end()) {
    games.erase(found);
    return true;
  }
  return game == "-";
}

class TwoLaunchersTest : public ::testing::Test {
 protected:
  TempDirectory dir;
};

TEST_F(TwoLaunchersTest, RandomChangesFromBothSidesAtOnceLoseAndDuplicateNothing) {
  WriteCatalogue(dir.path(), Record("A0", "a0") + Record("B0", "b0") + Record("Both", "both"));
  std::multiset<std::string> games = {"A0", "B0", "Both"};
  Side sides[2] = {StartLauncher(dir), StartLauncher(dir)};
  const char* sideNames[2] = {"A", "B"};
  std::mt19937 random(20240611);
  int adds = 0, removals = 0, staleRemovals = 0;
  constexpr int kRounds = 300;
  for (int round = 1; round <= kRounds; ++round) {
    // Both sides change the catalogue at the same moment; neither ever meets a full one.
    std::string requests[2];
    for (int s = 0; s < 2; ++s) {
      const bool add = games.size() < 10 && random() % 100 < 55;
      requests[s] = add ? "add " + std::string(sideNames[s]) + std::to_string(round)
                        : "remove " + std::to_string(random() % 12);
      WriteLine(sides[s].requests, requests[s]);
    }
    for (int s = 0; s < 2; ++s) {
      const std::string done = ReadLine(sides[s].answers);
      ASSERT_FALSE(done.empty()) << "side " << sideNames[s] << " ended in round " << round;
      if (done.rfind("added ", 0) == 0) {
        games.insert(done.substr(6));
        ++adds;
      } else {
        staleRemovals += TakeRemoved(games, done.substr(8)) ? 0 : 1;
        ++removals;
      }
    }
    const std::vector<std::string> expected(games.begin(), games.end());
    for (Side& side : sides) WriteLine(side.requests, "check " + Joined(expected));
    for (int s = 0; s < 2; ++s) {
      ASSERT_EQ(ReadLine(sides[s].answers), "ok")
          << "side " << sideNames[s] << " after round " << round << " (" << requests[0] << " / "
          << requests[1] << ")";
    }
  }
  EXPECT_EQ(Finish(sides[0]), 0);
  EXPECT_EQ(Finish(sides[1]), 0);
  std::printf("[ figures  ] %d rounds: %d adds, %d removals (%d of a game already gone)\n", kRounds,
              adds, removals, staleRemovals);
  EXPECT_GT(staleRemovals, 0) << "the sides never worked from an old listing";
}

// Launcher A lists three games and is in the middle of adding one when launcher B, the real
// headless runner in the same folder, removes game 1 (a new file takes the catalogue's place).
// A's game goes into the catalogue as it is now and shows on A's screen.
TEST_F(TwoLaunchersTest, AGameAddedAfterAnotherLauncherRemovedOneIsKeptAndListed) {
  WriteCatalogue(dir.path(), NumberedRecords(3));
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t a = fork();
  if (a == 0) {
    close(toParent[0]);
    close(toChild[1]);
    EnterFolderInChild(dir.path());  // A works in the folder, as B does
    Console c;
    Headless h;
    // The name and the command typed, then the confirmation two seconds later; q after it.
    h.keys = ParseKeyScript("aNew<Enter>new<Enter><wait:2>y<Enter><wait:3>q");
    h.untilPeriod = SecondsToPeriods(60);
    h.atPeriod.emplace_back(SecondsToPeriods(2), [&](const Frame&) {
      char word = 0;
      if (write(toParent[1], "r", 1) != 1 || read(toChild[0], &word, 1) != 1) _exit(3);
    });
    std::string listed;
    h.atPeriod.emplace_back(SecondsToPeriods(4.5), [&](const Frame&) {
      for (const int row : {5, 7, 9, 11}) {
        listed += test_support::ReadScreenText(c, row).substr(2, 12) + "|";
      }
    });
    const HeadlessResult result = RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); });
    if (listed != " 1 .) Game 2| 2 .) Game 3| 3 .) New   |            |") {
      std::fprintf(stderr, "A lists %s\n", listed.c_str());
      _exit(9);
    }
    _exit(result.status);
  }
  close(toParent[1]);
  close(toChild[0]);
  char word = 0;
  ASSERT_EQ(read(toParent[0], &word, 1), 1) << "A never reached its confirmation";
  const std::string b = "cd '" + dir.path().string() + "' && " + MERRY_REPLAY +
                        " --keys 't1<Enter>y<Enter><wait:1>q' --until 30 >/dev/null 2>&1";
  EXPECT_EQ(std::system(b.c_str()), 0) << "B's removal";
  EXPECT_EQ(NamesOnDisk(dir.path()), (std::vector<std::string>{"Game 2", "Game 3"}));
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  close(toChild[1]);
  close(toParent[0]);
  int status = 0;
  waitpid(a, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "A's status " << status << " (9: A does not list its new game as number 3)";
  EXPECT_EQ(NamesOnDisk(dir.path()), (std::vector<std::string>{"Game 2", "Game 3", "New"}));
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
