// Catalogues in folders other users share: another program holding the folder's lock, a link
// planted by another user in a sticky folder anyone may write to, a catalogue with hard links in
// other folders. What another user does must neither cost a file nor hang the launcher.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "catalogue_fixture.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The launcher with `keys` in a child process working in `folder`, run on the virtual clock
// alone: waits for another program's lock pass at once.
ChildRun RunLauncherInVirtualTime(const fs::path& folder, const std::string& keys,
                                  std::function<void(Console&, Headless&)> prepare = {}) {
  return RunInFolder(folder, [&] {
    Console c;
    Headless h;
    h.outsideInRealTime = false;
    h.keys = ParseKeyScript(keys);
    h.untilPeriod = SecondsToPeriods(60);
    if (prepare) prepare(c, h);
    return RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); }).status;
  });
}

// --- Another program holds the catalogue's lock, or a reader holds a lock of its own ---

// `flock -x|-s PATH sleep 600` in a process group of its own, as the user nobody when `asNobody`
// and the test runs as root; held (or failed to be) once the constructor has returned.
class ForeignLock {
 public:
  ForeignLock(const fs::path& path, bool asNobody, const char* how = "-x")
      : path_(path), shared_(std::string(how) == "-s") {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const char* held = path.c_str();
      if (asNobody && geteuid() == 0) {
        execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "flock",
               how, "-o", held, "sleep", "600", static_cast<char*>(nullptr));
      } else {
        execlp("flock", "flock", how, "-o", held, "sleep", "600", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    setpgid(pid_, pid_);
    held_ = WaitUntilHeldIs(true);
  }
  ~ForeignLock() { Release(); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  bool held() const { return held_; }
  // Ends the holder (also from a child process of the test); its lock is free once this returns.
  void Release() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    if (waitpid(pid_, nullptr, 0) != pid_) WaitUntilHeldIs(false);
    pid_ = -1;
  }

 private:
  // Looks at the lock every 10 ms for up to 5 s: whether it came to be held (or free).
  bool WaitUntilHeldIs(bool held) const {
    bool reached = false;
    for (int i = 0; i < 500 && !reached; ++i) {
      const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      const bool taken = fd >= 0 && flock(fd, (shared_ ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 &&
                         errno == EWOULDBLOCK;
      if (fd >= 0) close(fd);
      reached = taken == held;
      if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reached;
  }

  fs::path path_;
  bool shared_ = false;
  pid_t pid_ = -1;
  bool held_ = false;
};

class ForeignLockTest : public ::testing::Test {
 protected:
  ForeignLockTest() {
    chmod(dir.path().c_str(), 0755);  // another user may open it, as in a shared folder
    WriteCatalogue(dir.path(), NumberedRecords(2));
  }
  std::string LockFile() const { return fs::canonical(dir.path()).string() + "/" + kLockFileName; }

  TempDirectory dir;
};

constexpr char kAddKeys[] = "aDoom<Enter>doom<Enter>y<Enter>";  // confirmed 1.3 s in

// Another launcher of the user's holds the lock all along: an add or a removal says so on the
// dialog's line after ten seconds, nothing changed, and the menu stays (q ends the launcher with
// 0).
TEST_F(ForeignLockTest, AChangeGivesUpWithinTenSecondsSaysSoOnItsLineAndTheMenuStays) {
  ForeignLock other(dir.Here(kLockFileName), false);
  ASSERT_TRUE(other.held()) << "the other program did not take the lock";
  for (const char* keys : {kAddKeys, "t1<Enter>y<Enter>"}) {
    bool shown = false;
    const ChildRun run = RunLauncherInVirtualTime(
        dir.path(), std::string(keys) + "<wait:10.6>k<wait:0.5>q", [&](Console& c, Headless& h) {
          for (double at = 10.0; at < 12.5; at += 0.1) {
            h.atPeriod.emplace_back(SecondsToPeriods(at), [&c, &shown](const Frame&) {
              shown = shown || test_support::ReadScreenText(c, 5).substr(
                                   5, kCatalogueBusyMessage.size()) == kCatalogueBusyMessage;
            });
          }
          h.atPeriod.emplace_back(SecondsToPeriods(12.6), [&shown](const Frame&) {
            if (!shown) std::fprintf(stderr, "never on the dialog's line\n");
          });
        });
    EXPECT_EQ(run.status, 0) << keys << "\n" << run.errors;
    EXPECT_TRUE(Contains(run.errors,
                         "merry20: the catalogue is locked by another program: waiting for the "
                         "lock on " +
                             LockFile() + "\n"))
        << run.errors;
    EXPECT_TRUE(Contains(run.errors, "merry20: MERRYMKR.DAT: the lock on " + LockFile() +
                                         " was not free within 10 seconds; nothing was changed\n"))
        << run.errors;
    EXPECT_FALSE(Contains(run.errors, "never on the dialog's line")) << keys << run.errors;
    EXPECT_FALSE(Contains(run.errors, "Dialog (error")) << "no error report: " << run.errors;
    EXPECT_EQ(CatalogueOnDisk(dir.path()), NumberedRecords(2));
  }
}

TEST_F(ForeignLockTest, ARemovalGoesOnOnceTheLockIsFree) {
  ForeignLock other(dir.Here(kLockFileName), false);
  ASSERT_TRUE(other.held()) << "the other program did not take the lock";
  // The other program ends 3 s after the confirmation: the removal is made then.
  const ChildRun run = RunLauncherInVirtualTime(
      dir.path(), "t1<Enter>y<Enter><wait:4>q", [&](Console&, Headless& h) {
        h.atPeriod.emplace_back(SecondsToPeriods(3.5), [&](const Frame&) { other.Release(); });
      });
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Contains(run.errors, "the catalogue is locked by another program")) << run.errors;
  EXPECT_EQ(CatalogueOnDisk(dir.path()), Record("Game 2", "run2"));
}

// A user who may only read the catalogue holds locks of their own on the folder, on the catalogue
// and (tried) on the lock file: every change goes ahead at once.
TEST_F(ForeignLockTest, AReadersLocksDelayNoChange) {
  if (geteuid() != 0) GTEST_SKIP() << "the reader must be another user";
  // A lock file made by an earlier change, with its mode.
  {
    CatalogueFile made;
    made.folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    made.wait = {nullptr, [](void*) { return 0.0; }, [](void*, double) { return false; }};
    ASSERT_FALSE(OpenCatalogueFile(made).failed());
    ASSERT_FALSE(RemoveEntry(made, std::nullopt).error.failed());
    close(made.folder);
  }
  ForeignLock onFolder(dir.path(), true, "-s");
  ForeignLock onCatalogue(dir.Here(kCatalogueFileName), true, "-s");
  ForeignLock onLockFile(dir.Here(kLockFileName), true, "-s");
  ASSERT_TRUE(onFolder.held()) << "the reader did not lock the folder";
  ASSERT_TRUE(onCatalogue.held()) << "the reader did not lock the catalogue";
  EXPECT_FALSE(onLockFile.held()) << "a reader could open the lock file";
  const ChildRun run = RunLauncherInVirtualTime(
      dir.path(), std::string(kAddKeys) + "<wait:0.5>t1<Enter>y<Enter><wait:0.5>q");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(Contains(run.errors, "locked")) << run.errors;
  EXPECT_EQ(CatalogueOnDisk(dir.path()), Record("Game 2", "run2") + Record("Doom", "doom"));
}

// --- Links in a sticky folder that anyone may write to ---

// As root: the test's folder made sticky and open to all (mode 1777, as /tmp), holding links
// owned by the user nobody or by root (this user and the folder's owner).
class StickyFolderTest : public ::testing::Test {
 protected:
  StickyFolderTest() {
    chmod(dir.path().c_str(), 01777);
    fs::create_directory(elsewhere);
    WriteFileBytes(secret, NumberedRecords(2));
  }
  void Link(const fs::path& to, uid_t owner) {
    fs::create_symlink(to, dir.Here(kCatalogueFileName));
    ASSERT_EQ(lchown(dir.Here(kCatalogueFileName).c_str(), owner, owner), 0);
  }

  TempDirectory dir;
  const fs::path elsewhere = dir.Here("elsewhere");
  const fs::path secret = elsewhere / "secret";
};

TEST_F(StickyFolderTest, AnotherUsersLinkIsNeitherReadNorWrittenNorCreatedThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  const fs::path missing = elsewhere / "made";
  for (const fs::path& target : {secret, missing}) {
    std::error_code ignored;
    fs::remove(dir.Here(kCatalogueFileName), ignored);
    Link(target, 65534);
    for (const char* keys :
         {"<wait:1>k", "aX<Enter>x<Enter>y<Enter><wait:1>k", "t1<Enter>y<Enter><wait:1>k"}) {
      const ChildRun run = RunInChild([&] { return RunLauncherWithKeys(dir.path(), keys); });
      EXPECT_EQ(run.status, 255) << target << ", keys " << keys << "\n" << run.errors;
      EXPECT_TRUE(Contains(run.errors, "merry20: MERRYMKR.DAT -> " + target.string() +
                                           ": the link " + fs::canonical(dir.path()).string() +
                                           "/MERRYMKR.DAT belongs to nobody (uid 65534) in a "
                                           "sticky folder anyone may write to, where a link is "
                                           "followed only when it belongs to you or to the "
                                           "folder's owner\n"))
          << run.errors;
      EXPECT_TRUE(Contains(run.errors, "Permission denied in ListCatalogue (error 70)"))
          << run.errors;
    }
    EXPECT_EQ(ReadFileBytes(secret), NumberedRecords(2));
    EXPECT_FALSE(fs::exists(missing)) << "made through a planted link";
  }
}

TEST_F(StickyFolderTest, TheUsersOwnLinkIsFollowedButNeverCreatedThroughWhenDangling) {
  if (geteuid() != 0) GTEST_SKIP() << "the folder's owner must differ from the link's";
  Link(secret, 0);
  EXPECT_EQ(RunLauncherWithKeys(dir.path(), "aDoom<Enter>doom<Enter>y<Enter><wait:1>q"), 0);
  EXPECT_EQ(ReadFileBytes(secret), NumberedRecords(2) + Record("Doom", "doom"));
  EXPECT_TRUE(fs::is_symlink(dir.Here(kCatalogueFileName)));

  // Dangling: nothing is listed and an add says why; nothing is made.
  fs::remove(dir.Here(kCatalogueFileName));
  const fs::path missing = elsewhere / "made";
  Link(missing, 0);
  const ChildRun quiet = RunInChild([&] { return RunLauncherWithKeys(dir.path(), "<wait:1>q"); });
  EXPECT_EQ(quiet.status, 0) << quiet.errors;
  const ChildRun add = RunInChild(
      [&] { return RunLauncherWithKeys(dir.path(), "aDoom<Enter>doom<Enter>y<Enter><wait:1>k"); });
  EXPECT_EQ(add.status, 255) << add.errors;
  EXPECT_TRUE(Contains(add.errors, "a catalogue is not made through a link that leads nowhere"))
      << add.errors;
  EXPECT_TRUE(Contains(add.errors, "File not found in AddGameDialog (error 53)")) << add.errors;
  EXPECT_FALSE(fs::exists(missing));
}

// --- Another user's link in another user's folder ---

// As root: a folder of the user nobody's (att) holding att's link MERRYMKR.DAT to a file of the
// user 65533's (vic), who runs the launcher there. The menu lists vic's file; the dialogs' changes
// are refused with the error report, and the file stays as it was, whatever the folder's mode.
TEST(OtherUsersLinkTest, TheDialogsNeverChangeTheUsersFileThroughIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give folders and links to other users";
  for (const mode_t mode : {mode_t{0755}, mode_t{0777}}) {
    TempDirectory dir;
    chmod(dir.path().c_str(), 0755);
    const fs::path vic = dir.Here("vic"), att = dir.Here("att");
    fs::create_directory(vic);
    fs::create_directory(att);
    WriteFileBytes(vic / "secret.txt", NumberedRecords(2));
    ASSERT_EQ(chown(vic.c_str(), 65533, 65533), 0);
    ASSERT_EQ(chown((vic / "secret.txt").c_str(), 65533, 65533), 0);
    ASSERT_EQ(chmod((vic / "secret.txt").c_str(), 0600), 0);
    ASSERT_EQ(chown(att.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(att.c_str(), mode), 0);
    fs::create_symlink(vic / "secret.txt", att / kCatalogueFileName);
    ASSERT_EQ(lchown((att / kCatalogueFileName).c_str(), 65534, 65534), 0);
    for (const char* keys :
         {"aX<Enter>x<Enter>y<Enter><wait:1>k", "t1<Enter>y<Enter><wait:1>k", "<wait:0.5>q"}) {
      const ChildRun run = RunInFolder(att, [&] {
        if (setgroups(0, nullptr) != 0 || setgid(65533) != 0 || setuid(65533) != 0) return 1;
        Console c;
        Headless h;
        h.keys = ParseKeyScript(keys);
        h.untilPeriod = SecondsToPeriods(60);
        std::string listed;
        h.atPeriod.emplace_back(SecondsToPeriods(0.05), [&](const Frame&) {
          listed = test_support::ReadScreenText(c, 5).substr(2, 12);
        });
        const int status = RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); }).status;
        return listed == " 1 .) Game 1" ? status : 2;
      });
      const bool quit = keys[1] == 'w';
      EXPECT_EQ(run.status, quit ? 0 : 255) << mode << ", " << keys << "\n" << run.errors;
      if (quit) continue;
      EXPECT_TRUE(Contains(run.errors, "the link " + fs::canonical(att).string() +
                                           "/MERRYMKR.DAT belongs to nobody (uid 65534) and "
                                           "leads to something of user 65533"))
          << run.errors;
      EXPECT_TRUE(Contains(run.errors, "Permission denied in")) << run.errors;
      EXPECT_EQ(ReadFileBytes(vic / "secret.txt"), NumberedRecords(2)) << mode << ", " << keys;
      EXPECT_EQ(std::distance(fs::directory_iterator(vic), fs::directory_iterator()), 1)
          << "nothing beside vic's file";
    }
  }
}

// --- A catalogue with hard links ---

TEST(HardLinkedCatalogueTest, IsListedAndLaunchedButNeverChanged) {
  TempDirectory dir;
  const fs::path mine = dir.Here(kCatalogueFileName), other = dir.Here("other/MERRYMKR.DAT");
  fs::create_directory(dir.Here("other"));
  WriteCatalogue(dir.path(), NumberedRecords(2));
  fs::create_hard_link(mine, other);
  const auto inode = [](const fs::path& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode(mine);
  // Listed: game 1 is chosen and its command goes to the shell.
  const ChildRun launch = RunInFolder(dir.path(), [] {
    Console c;
    Headless h;
    h.keys = ParseKeyScript("x1<Enter>y<Enter><wait:1>x");
    h.untilPeriod = SecondsToPeriods(60);
    return RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); }).restartRequested ? 0 : 1;
  });
  EXPECT_EQ(launch.status, 0) << launch.errors;
  EXPECT_TRUE(Contains(launch.errors, "run1")) << launch.errors;
  for (const char* keys :
       {"aDoom<Enter>doom<Enter>y<Enter><wait:1>k", "t1<Enter>y<Enter><wait:1>k"}) {
    const ChildRun change = RunInChild([&] { return RunLauncherWithKeys(dir.path(), keys); });
    EXPECT_EQ(change.status, 255) << keys << "\n" << change.errors;
    EXPECT_TRUE(Contains(change.errors,
                         "merry20: MERRYMKR.DAT: the file has 2 hard links, and a "
                         "change would split them; to share one catalogue, keep "
                         "one file and make the other names symbolic links to it"))
        << change.errors;
    EXPECT_TRUE(Contains(change.errors, "Path/File access error in")) << change.errors;
    EXPECT_EQ(CatalogueOnDisk(dir.path()), NumberedRecords(2));
    EXPECT_EQ(inode(mine), before);
    EXPECT_EQ(inode(other), before);
  }
  // As the README says: the other name made a symbolic link to the one file; a change there then
  // changes the file both names show.
  const std::string target = mine.string();
  ASSERT_EQ(
      std::system(("cd '" + dir.Here("other").string() + "' && ln -sf " + target + " MERRYMKR.DAT")
                      .c_str()),
      0);
  EXPECT_EQ(RunLauncherWithKeys(dir.Here("other"), "aDoom<Enter>doom<Enter>y<Enter><wait:1>q"), 0);
  EXPECT_EQ(CatalogueOnDisk(dir.path()), NumberedRecords(2) + Record("Doom", "doom"));
  EXPECT_TRUE(fs::is_symlink(other));
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
