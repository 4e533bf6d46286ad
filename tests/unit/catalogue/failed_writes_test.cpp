// The catalogue survives writes that do not finish: a removal whose launcher is killed at any
// moment, a full disk, a directory that cannot be written. Each case runs the launcher in a child
// process.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

using Clock = std::chrono::steady_clock;

class FailedWriteTest : public ::testing::Test {
 protected:
  TempDirectory dir;
};

// One child: the menu, a word to the parent, the removal of game 5 (the dialog with its keys
// and the rewrite), another word, and the listing again. The catalogue is the one of `folder`.
pid_t StartRemover(int folder, int toParent) {
  const pid_t child = fork();
  if (child != 0) return child;
  Console c;
  Headless h;
  AttachHeadless(c, h);
  h.keys = ParseKeyScript("5<Enter>y<Enter>");
  for (ScriptedKey& key : h.keys) key.atPeriod = 0;  // typed ahead: no time passes in the dialog
  Catalogue catalogue;
  catalogue.file.folder = folder;
  ShowMenuOn(c, catalogue);
  if (write(toParent, "r", 1) != 1) _exit(3);
  RemoveGameDialog(c, catalogue);
  if (write(toParent, "d", 1) != 1) _exit(3);
  CloseCatalogue(catalogue);
  ListCatalogue(c, catalogue);
  _exit(0);
}

// The other launcher: the menu, a word to the parent, then on the parent's word an add.
pid_t StartAdder(int folder, int toParent, int fromParent) {
  const pid_t child = fork();
  if (child != 0) return child;
  Console c;
  Headless h;
  AttachHeadless(c, h);
  h.keys = ParseKeyScript("Added<Enter>added<Enter>y<Enter>");
  for (ScriptedKey& key : h.keys) key.atPeriod = 0;
  Catalogue catalogue;
  catalogue.file.folder = folder;
  ShowMenuOn(c, catalogue);
  char word = 0;
  if (write(toParent, "r", 1) != 1 || read(fromParent, &word, 1) != 1) _exit(3);
  int16_t listChanged = 0;
  if (AddGameDialog(c, catalogue)) listChanged = 1;
  _exit(listChanged == 1 ? 0 : 4);
}

struct Outcome {
  std::string catalogue;
  bool killed = false;
  bool finished = false;      // the removal was done before the kill
  Clock::duration removal{};  // from the first word to the second
};

// Starts the children on the catalogue `before` in `dir`, kills the remover `delay` after its first
// word (never, when `delay` is negative) and tells what became of the catalogue once every child
// ended.
Outcome RemoveOnce(const TempDirectory& dir, bool adder, const std::string& before,
                   Clock::duration delay) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::filesystem::remove(entry.path());  // also a new file a killed child left half-written
  }
  WriteCatalogue(dir.path(), before);
  Outcome outcome;
  int go[2] = {-1, -1}, adderReady[2] = {-1, -1};
  pid_t adderChild = -1;
  char word = 0;
  if (adder) {
    if (pipe(go) != 0 || pipe(adderReady) != 0) return outcome;
    adderChild = StartAdder(dir.fd(), adderReady[1], go[0]);
    close(adderReady[1]);
    close(go[0]);
    EXPECT_EQ(read(adderReady[0], &word, 1), 1);
    close(adderReady[0]);
  }
  int words[2];
  if (pipe(words) != 0) return outcome;
  const pid_t child = StartRemover(dir.fd(), words[1]);
  close(words[1]);
  EXPECT_EQ(read(words[0], &word, 1), 1);
  const Clock::time_point ready = Clock::now();
  if (adder) {
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
  }
  if (delay >= Clock::duration::zero()) {
    while (Clock::now() < ready + delay) {
    }
    kill(child, SIGKILL);
  }
  // The second word comes once the removal is done, or the pipe ends when the child dies first.
  outcome.finished = read(words[0], &word, 1) == 1;
  outcome.removal = Clock::now() - ready;
  close(words[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  EXPECT_TRUE(outcome.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  if (adder) {
    waitpid(adderChild, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the add did not finish";
  }
  outcome.catalogue = CatalogueOnDisk(dir.path());
  // What a killed removal leaves beside the catalogue carries the name only it makes.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == kCatalogueFileName || name == kLockFileName ||
                std::regex_match(name, std::regex(R"(\.MERRYMKR\.DAT\.merry20-[A-Za-z0-9]{6})")))
        << name;
  }
  return outcome;
}

// Kills removals of game 5 at moments spread over their whole course, until 200 kills came while
// the removal was going on; with `adder`, a second launcher that listed the catalogue before adds
// a game at the same moment as each removal starts. Every catalogue left behind must be the old
// or the new one, whole, with the added game after either when there was an adder.
void KillRemovalsAtEveryMoment(const TempDirectory& dir, bool adder) {
  // With an adder there must be room for its game.
  const std::string before = NumberedRecords(adder ? 11 : 12);
  const std::string after = before.substr(0, 4 * 60) + before.substr(5 * 60);
  const std::string added = Record("Added", "added");
  const std::string old = adder ? before + added : before;
  const std::string removed = adder ? after + added : after;

  // How long a removal takes when nobody kills it: the middle of a few runs.
  std::vector<Clock::duration> removals;
  for (int i = 0; i < 7; ++i) {
    const Outcome whole = RemoveOnce(dir, adder, before, Clock::duration(-1));
    ASSERT_EQ(whole.catalogue, removed);
    removals.push_back(whole.removal);
  }
  std::sort(removals.begin(), removals.end());
  const Clock::duration removal = removals[removals.size() / 2];

  // Kills spread evenly over the removal's whole course and a little past it, until 200 of them
  // came while the removal was going on.
  int runs = 0, killedDuring = 0, sawBefore = 0, sawAfter = 0;
  for (; killedDuring < 200 && runs < 3000; ++runs) {
    const Clock::duration delay = removal * 11 / 10 * (runs % 100) / 100;
    const Outcome outcome = RemoveOnce(dir, adder, before, delay);
    if (outcome.killed && !outcome.finished) {
      ++killedDuring;
      sawBefore += outcome.catalogue == old ? 1 : 0;
      sawAfter += outcome.catalogue == removed ? 1 : 0;
    }
    ASSERT_TRUE(outcome.catalogue == old || outcome.catalogue == removed)
        << "run " << runs << " killed after "
        << std::chrono::duration_cast<std::chrono::microseconds>(delay).count()
        << " us left a catalogue of " << outcome.catalogue.size() << " bytes";
  }
  EXPECT_GE(killedDuring, 200);
  EXPECT_GT(sawBefore, 0);
  std::printf(
      "[ figures  ] %d runs, %d killed during a removal of about %lld us%s: %d left the old "
      "catalogue, %d the new one\n",
      runs, killedDuring,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::microseconds>(removal).count()),
      adder ? " (with an add beside it)" : "", sawBefore, sawAfter);
}

TEST_F(FailedWriteTest, AKillAtAnyMomentOfARemovalLeavesTheOldOrTheNewCatalogue) {
  KillRemovalsAtEveryMoment(dir, false);
}

TEST_F(FailedWriteTest, AnAddBesideAKilledRemovalIsNeverLost) {
  KillRemovalsAtEveryMoment(dir, true);
}

// Mounts a small file system of its own over the folder `here` (in a mount namespace of the
// child's own) and fills it up. False when the host does not allow that.
bool FillUpAFileSystemHere(const std::filesystem::path& here) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("merry-full", here.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  WriteCatalogue(here, NumberedRecords(12));
  const int filler = open((here / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'f');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  while (write(filler, block.data(), 1) > 0) {
  }
  close(filler);
  return true;
}

TEST_F(FailedWriteTest, ARemovalOnAFullDiskShowsTheErrorReportAndKeepsTheCatalogue) {
  const std::filesystem::path here = dir.path();
  const ChildRun run = RunInChild([&] {
    if (!FillUpAFileSystemHere(here)) {
      // Without the right to mount, a limit on the file size stands in for the full disk.
      signal(SIGXFSZ, SIG_IGN);
      WriteCatalogue(here, NumberedRecords(12));
      const rlimit limit{600, 600};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kSkipped;
    }
    const int status = RunLauncherWithKeys(here, "t5<Enter>y<Enter><wait:1>k");
    if (status != 255) return 1;
    if (CatalogueOnDisk(here) != NumberedRecords(12)) return 2;
    for (const auto& entry : std::filesystem::directory_iterator(here)) {
      const std::string name = entry.path().filename().string();
      if (name != kCatalogueFileName && name != kLockFileName && name != "filler") {
        return 3;  // a new file left behind
      }
    }
    return 0;
  });
  if (run.status == kSkipped) GTEST_SKIP() << "cannot limit the disk here";
  EXPECT_EQ(run.status, 0) << "1: not the error report, 2: catalogue changed, 3: litter";
  EXPECT_NE(run.errors.find("Disk full"), std::string::npos) << run.errors;
}

TEST_F(FailedWriteTest, AFailedAppendLeavesTheCatalogueAsLongAsItWas) {
  const ChildRun run = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    WriteCatalogue(dir.path(), NumberedRecords(2));
    const rlimit limit{150, 150};  // room for half of the third record
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kSkipped;
    const int status = RunLauncherWithKeys(dir.path(), "aDoom<Enter>doom<Enter>y<Enter><wait:1>k");
    if (status != 255) return 1;
    if (CatalogueOnDisk(dir.path()) != NumberedRecords(2)) return 2;
    return 0;
  });
  if (run.status == kSkipped) GTEST_SKIP() << "cannot limit the file size here";
  EXPECT_EQ(run.status, 0) << "1: not the error report, 2: catalogue changed";
  EXPECT_NE(run.errors.find("Disk full"), std::string::npos) << run.errors;
}

TEST_F(FailedWriteTest, ARemovalInADirectoryThatCannotBeWrittenKeepsTheCatalogue) {
  const ChildRun run = RunInChild([&] {
    WriteCatalogue(dir.path(), NumberedRecords(3));
    // The catalogue itself may be written; only no new file may be made beside it.
    if (chmod(dir.Here(kCatalogueFileName).c_str(), 0666) != 0 ||
        chmod(dir.path().c_str(), 0555) != 0) {
      return kSkipped;
    }
    if (geteuid() == 0 && setuid(65534) != 0) return kSkipped;  // root may write anywhere
    const int status = RunLauncherWithKeys(dir.path(), "t1<Enter>y<Enter><wait:1>k");
    if (status != 255) return 1;
    if (CatalogueOnDisk(dir.path()) != NumberedRecords(3)) return 2;
    return 0;
  });
  chmod(dir.path().c_str(), 0755);
  if (run.status == kSkipped) GTEST_SKIP() << "cannot make a read-only directory here";
  EXPECT_EQ(run.status, 0) << "1: not the error report, 2: catalogue changed";
  EXPECT_NE(run.errors.find("Permission denied"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
