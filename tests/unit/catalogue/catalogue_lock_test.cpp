// The catalogue file used on its own, with no console: the lock's wait through the caller's
// callbacks, a file system that cannot lock files, and a link pointed elsewhere while the lock
// is taken.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "catalogue/catalogue_file.h"
#include "catalogue_fixture.h"
#include "console/host.h"

namespace merry {

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

// A clock that moves only when the change pauses, and a pause that can end the wait.
struct FakeWait {
  double now = 0;
  int pauses = 0;
  int quitAfterPauses = -1;  // -1: never
};

double FakeNow(void* context) {
  return static_cast<FakeWait*>(context)->now;
}

bool FakePause(void* context, double seconds) {
  auto* wait = static_cast<FakeWait*>(context);
  wait->now += seconds;
  ++wait->pauses;
  return wait->pauses != wait->quitAfterPauses;
}

// What the injected lock does on each try, for the test running now.
std::function<int(int folder)> lockBehaviour;
int InjectedLock(int folder) {
  return lockBehaviour(folder);
}

class CatalogueLockTest : public ::testing::Test {
 public:
  CatalogueLockTest(const CatalogueLockTest&) = delete;
  CatalogueLockTest& operator=(const CatalogueLockTest&) = delete;

 protected:
  // The catalogue's folder is a folder below the test's folder, given as a descriptor.
  CatalogueLockTest() {
    fs::create_directory(dir.path() / "games");
    folder_ = open((dir.path() / "games").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    file.folder = folder_;
    file.wait = {&wait, FakeNow, FakePause};
    file.tryLock = InjectedLock;
  }
  ~CatalogueLockTest() override {
    CloseCatalogueFile(file);
    close(folder_);
    lockBehaviour = {};
  }

  fs::path At(const std::string& name) const { return dir.path() / "games" / name; }
  std::string Bytes(const std::string& name) const { return ReadFileBytes(At(name)); }

  TempDirectory dir;
  int folder_ = -1;
  FakeWait wait;
  CatalogueFile file;
};

TEST_F(CatalogueLockTest, WithoutFileLocksTheChangeGoesAheadAndSaysSoOnce) {
  for (const int unsupported : {ENOLCK, EOPNOTSUPP}) {
    WriteFileBytes(At(kCatalogueFileName), Record("Doom", "doom"));
    CatalogueFile fresh;
    fresh.folder = folder_;
    fresh.wait = file.wait;
    fresh.tryLock = InjectedLock;
    lockBehaviour = [unsupported](int) { return unsupported; };
    ASSERT_FALSE(OpenCatalogueFile(fresh).failed());
    testing::internal::CaptureStderr();
    const CatalogueOutcome<Appended> added = AppendEntry(fresh, Entry("Quake", "quake"));
    const CatalogueError removed = RemoveEntry(fresh, SeenEntry{1, Entry("Doom", "doom")}).error;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(added.error.failed()) << added.error.detail;
    EXPECT_FALSE(removed.failed()) << removed.detail;
    EXPECT_EQ(Bytes(kCatalogueFileName), Record("Quake", "quake")) << unsupported;
    const std::string said = "merry20: " + fs::canonical(At(".")).string() + "/" + kLockFileName +
                             " cannot be locked (" + std::strerror(unsupported) +
                             "): the catalogue is changed without the lock";
    EXPECT_EQ(errors.find(said), 0U) << errors;
    EXPECT_EQ(errors.find("merry20:", 1), std::string::npos) << "said once: " << errors;
  }
}

// The folder's name is outside text: the lines that name the lock file in it show its control
// codes escaped.
TEST_F(CatalogueLockTest, TheFolderInTheLockLinesIsShownEscaped) {
  const fs::path planted = dir.path() / "games\x1b]0;OWNED\x07";
  fs::create_directory(planted);
  WriteFileBytes(planted / kCatalogueFileName, Record("Doom", "doom"));
  const std::string shown = fs::canonical(dir.path()).string() + "/games\\x1b]0;OWNED\\x07";
  for (const int failure : {ENOLCK, EWOULDBLOCK}) {
    const int folder = open(planted.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    CatalogueFile fresh;
    fresh.folder = folder;
    wait = {};
    fresh.wait = file.wait;
    fresh.tryLock = InjectedLock;
    lockBehaviour = [failure](int) { return failure; };
    ASSERT_FALSE(OpenCatalogueFile(fresh).failed());
    testing::internal::CaptureStderr();
    (void)AppendEntry(fresh, Entry("Quake", "quake"));
    const std::string errors = testing::internal::GetCapturedStderr();
    CloseCatalogueFile(fresh);
    close(folder);
    EXPECT_NE(errors.find(shown + "/." + kCatalogueFileName + ".merry20-lock"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
  }
}

TEST_F(CatalogueLockTest, AnyOtherLockErrorChangesNothing) {
  WriteFileBytes(At(kCatalogueFileName), Record("Doom", "doom"));
  lockBehaviour = [](int) { return EIO; };
  ASSERT_FALSE(OpenCatalogueFile(file).failed());
  const CatalogueOutcome<Appended> added = AppendEntry(file, Entry("Quake", "quake"));
  EXPECT_EQ(added.error.number, FileErrorNumber(EIO));
  EXPECT_EQ(added.error.detail, std::string(kCatalogueFileName) + ": " + std::strerror(EIO));
  EXPECT_EQ(Bytes(kCatalogueFileName), Record("Doom", "doom"));
}

// The wait for a held lock runs on the caller's clock and pauses: given up on after ten seconds,
// told of after one, ended at once when the caller's pause says so.
TEST_F(CatalogueLockTest, AHeldLockIsWaitedForThroughTheCallersPauses) {
  struct Case {
    int quitAfterPauses;
    bool quit;
  };
  for (const Case& held : {Case{-1, false}, Case{3, true}}) {
    WriteFileBytes(At(kCatalogueFileName), Record("Doom", "doom"));
    wait = {};
    wait.quitAfterPauses = held.quitAfterPauses;
    lockBehaviour = [](int) { return EWOULDBLOCK; };
    ASSERT_FALSE(OpenCatalogueFile(file).failed());
    testing::internal::CaptureStderr();
    const CatalogueOutcome<Appended> added = AppendEntry(file, Entry("Quake", "quake"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Bytes(kCatalogueFileName), Record("Doom", "doom"));
    EXPECT_EQ(added.error.quit, held.quit);
    if (held.quit) {
      EXPECT_EQ(wait.pauses, 3);
      EXPECT_EQ(added.error.number, 0);
      EXPECT_EQ(errors, "") << "ended before a second had passed";
      continue;
    }
    EXPECT_EQ(added.error.number, kPermissionDenied);
    EXPECT_NE(added.error.detail.find("was not free within 10 seconds; nothing was changed"),
              std::string::npos)
        << added.error.detail;
    EXPECT_GE(wait.now, kLockGiveUpAfter_seconds);
    EXPECT_LT(wait.now, kLockGiveUpAfter_seconds + 2 * kLockStep_seconds);
    EXPECT_NE(errors.find("the catalogue is locked by another program"), std::string::npos);
  }
}

// The name is a link to a file in folder a; while the change takes a's lock, the link is pointed
// at a file in folder b. The change follows it: b's lock is taken and b's file changed, a's left.
TEST_F(CatalogueLockTest, ALinkPointedElsewhereWhileTheLockIsTakenIsFollowedToItsNewFolder) {
  struct Case {
    const char* what;
    int firstTry;  // what the try at a's lock gives, the link having moved meanwhile
  };
  for (const Case& moved : {Case{"while another held a's lock", EWOULDBLOCK},
                            Case{"just after a's lock was taken", 0}}) {
    fs::remove_all(At("a"));
    fs::remove_all(At("b"));
    fs::remove(At(kCatalogueFileName));
    fs::create_directory(At("a"));
    fs::create_directory(At("b"));
    WriteFileBytes(At("a/cat"), Record("Doom", "doom"));
    WriteFileBytes(At("b/cat"), Record("Tetris", "tetris"));
    fs::create_symlink("a/cat", At(kCatalogueFileName));
    ASSERT_FALSE(OpenCatalogueFile(file).failed());
    std::vector<std::string> locked;
    lockBehaviour = [&](int lockFile) {
      const fs::path held = fs::read_symlink("/proc/self/fd/" + std::to_string(lockFile));
      EXPECT_EQ(held.filename(), ".cat.merry20-lock");
      locked.push_back(held.parent_path().filename());
      if (locked.size() > 1) return TryChangeLock(lockFile);
      fs::remove(At(kCatalogueFileName));
      fs::create_symlink("b/cat", At(kCatalogueFileName));
      return moved.firstTry;
    };
    const CatalogueOutcome<Appended> added = AppendEntry(file, Entry("Quake", "quake"));
    EXPECT_FALSE(added.error.failed()) << added.error.detail;
    EXPECT_EQ(locked, (std::vector<std::string>{"a", "b"})) << moved.what;
    EXPECT_EQ(Bytes("a/cat"), Record("Doom", "doom")) << moved.what;
    EXPECT_EQ(Bytes("b/cat"), Record("Tetris", "tetris") + Record("Quake", "quake")) << moved.what;
    EXPECT_EQ(added.value.gameCount, 2);
    // b's lock was really taken, and let go with the change.
    const int b = open(At("b/.cat.merry20-lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(b, 0);
    EXPECT_EQ(flock(b, LOCK_EX | LOCK_NB), 0);
    close(b);
  }
}

// The storage's folder is the descriptor it was given, not the current directory: here a child
// working in the folder above it.
TEST_F(CatalogueLockTest, TheFileIsTheOneOfTheGivenFolderNotOfTheCurrentDirectory) {
  CheckInFolder(dir.path(), [&] {
    lockBehaviour = TryChangeLock;
    ASSERT_FALSE(OpenCatalogueFile(file).failed());
    ASSERT_FALSE(AppendEntry(file, Entry("Doom", "doom")).error.failed());
    ASSERT_FALSE(AppendEntry(file, Entry("Quake", "quake")).error.failed());
    ASSERT_FALSE(RemoveEntry(file, SeenEntry{1, Entry("Doom", "doom")}).error.failed());
    EXPECT_EQ(Bytes(kCatalogueFileName), Record("Quake", "quake"));
    EXPECT_EQ(ReadEntry(file, 1).value.name, Entry("Quake", "quake").name);
  });
  EXPECT_FALSE(fs::exists(dir.Here(kCatalogueFileName)));
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

// What is found in the lock file's place: never locked through a link, never opened unless a
// regular file, and a lock file this user cannot write is a clear error. The catalogue stays.
struct LockFileCase {
  const char* what;
  std::function<void(const fs::path& lockFile)> put;
  const char* said;  // in the error's detail
  bool asNobody;     // run by another user than the lock file's
};

TEST(LockFileTest, WhatIsInTheLockFilesPlaceIsNeverLockedThroughOrForced) {
  const LockFileCase kCases[] = {
      {"a link to a file of the user's",
       [](const fs::path& at) { fs::create_symlink(at.parent_path() / "mine", at); },
       "is a link, and a lock is never taken through one", false},
      {"a link that leads nowhere",
       [](const fs::path& at) { fs::create_symlink(at.parent_path() / "made", at); },
       "is a link, and a lock is never taken through one", false},
      {"a FIFO", [](const fs::path& at) { mkfifo(at.c_str(), 0666); },
       "Not a regular file but a FIFO", false},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory", false},
      {"another user's lock file", [](const fs::path& at) { WriteFileBytes(at, ""); },
       "cannot be opened for writing (Permission denied), so the catalogue cannot be changed",
       true},
  };
  for (const LockFileCase& lockCase : kCases) {
    if (lockCase.asNobody && geteuid() != 0) continue;  // the lock file must be another's
    TempDirectory dir;
    chmod(dir.path().c_str(), 0777);
    WriteCatalogue(dir.path(), Record("Doom", "doom"));
    chmod(dir.Here(kCatalogueFileName).c_str(), 0666);
    WriteFileBytes(dir.Here("mine"), "mine");
    const fs::path lockFile = dir.Here(kLockFileName);
    lockCase.put(lockFile);
    if (fs::is_regular_file(fs::symlink_status(lockFile))) chmod(lockFile.c_str(), 0600);
    const ChildRun run = RunInChild([&] {
      if (lockCase.asNobody && !BecomeUnprivileged()) return 1;
      CatalogueFile file;
      file.folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      file.wait = {nullptr, [](void*) { return 0.0; }, [](void*, double) { return true; }};
      if (OpenCatalogueFile(file).failed()) return 2;
      const CatalogueError added = AppendEntry(file, Entry("Quake", "quake")).error;
      const CatalogueError removed = RemoveEntry(file, SeenEntry{1, Entry("Doom", "doom")}).error;
      std::fprintf(stderr, "%s\n%s\n", added.detail.c_str(), removed.detail.c_str());
      return added.failed() && removed.failed() && !added.lockBusy ? 0 : 3;
    });
    EXPECT_EQ(run.status, 0) << lockCase.what << ": 1 no other user, 2 not opened, 3 changed\n"
                             << run.errors;
    EXPECT_NE(run.errors.find(lockCase.said), std::string::npos) << lockCase.what << run.errors;
    EXPECT_EQ(CatalogueOnDisk(dir.path()), Record("Doom", "doom")) << lockCase.what;
    EXPECT_EQ(ReadFileBytes(dir.Here("mine")), "mine") << lockCase.what;
    EXPECT_FALSE(fs::exists(dir.Here("made"))) << lockCase.what;
  }
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

// The lock file is readable and writable only by the classes that may write the catalogue: made
// so, and narrowed when the catalogue's rights have narrowed since it was made.
TEST(LockFileTest, OnlyThoseWhoMayWriteTheCatalogueMayOpenTheLockFile) {
  struct Case {
    mode_t catalogue;
    mode_t lockBefore;  // 0: no lock file yet
    mode_t lockAfter;
  };
  for (const Case& modes : {Case{0644, 0, 0600}, Case{0664, 0, 0660}, Case{0666, 0, 0666},
                            Case{0444, 0, 0600}, Case{0644, 0666, 0600}, Case{0664, 0606, 0660}}) {
    TempDirectory dir;
    WriteCatalogue(dir.path(), Record("Doom", "doom"));
    chmod(dir.Here(kCatalogueFileName).c_str(), modes.catalogue);
    if (modes.lockBefore != 0) {
      WriteFileBytes(dir.Here(kLockFileName), "");
      chmod(dir.Here(kLockFileName).c_str(), modes.lockBefore);
    }
    const ChildRun run = RunInChild([&] {
      umask(0077);  // the mode is the catalogue's, whatever the umask
      CatalogueFile file;
      file.folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      file.wait = {nullptr, [](void*) { return 0.0; }, [](void*, double) { return true; }};
      if (OpenCatalogueFile(file).failed()) return 1;
      const CatalogueError added = AppendEntry(file, Entry("Quake", "quake")).error;
      std::fprintf(stderr, "%s", added.detail.c_str());
      return added.failed() ? 2 : 0;
    });
    if (modes.catalogue == 0444 && geteuid() != 0) {
      EXPECT_EQ(run.status, 2) << "a catalogue this user may not write";
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.errors;
    struct stat st {};
    ASSERT_EQ(lstat(dir.Here(kLockFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, modes.lockAfter)
        << std::oct << modes.catalogue << " " << modes.lockBefore;
  }
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
