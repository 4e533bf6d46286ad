// Catalogues that are not a plain file of this launcher's own: a link to a shared file, a device,
// a FIFO or a directory in the file's place, a catalogue or folder that cannot be written, a file
// changed by another launcher since it was listed, leftovers of a killed removal, a huge sparse
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue_fixture.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// --- A link to a shared catalogue ---

class LinkedCatalogueTest : public CatalogueTest {
 protected:
  LinkedCatalogueTest() {
    fs::create_directory(Here("shared"));
    WriteFileBytes(target, NumberedRecords(3));
    chmod(target.c_str(), 0640);
    fs::create_symlink(target, Here(kCatalogueFileName));
  }
  void ExpectStillALinkTo(const std::string& bytes) {
    EXPECT_TRUE(fs::is_symlink(Here(kCatalogueFileName))) << "the link is followed, never replaced";
    EXPECT_EQ(ReadFileBytes(target), bytes);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the target keeps its access rights";
    EXPECT_EQ(EntriesIn(Here("shared")), 2u) << "nothing but the lock file left beside the target";
    EXPECT_TRUE(fs::exists(Here("shared/.games.dat.merry20-lock"))) << "locked beside the target";
    EXPECT_EQ(EntriesIn(dir.path()), 2u) << "nothing left beside the link";
  }
  const fs::path target = Here("shared/games.dat");
};

TEST_F(LinkedCatalogueTest, AnAddAndARemovalChangeTheTargetAndKeepTheLink) {
  ShowMenu();
  Type("Doom<Enter>doom<Enter>y<Enter>");
  AddGameDialog(c, catalogue);
  ExpectStillALinkTo(NumberedRecords(3) + Record("Doom", "doom"));

  CloseCatalogue(catalogue);
  ListCatalogue(c, catalogue);
  Type("1<Enter>y<Enter>");
  RemoveGameDialog(c, catalogue);
  ExpectStillALinkTo(NumberedRecords(3).substr(60) + Record("Doom", "doom"));
}

TEST_F(LinkedCatalogueTest, ARemovalKeepsTheTargetsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  ShowMenu();
  RemoveGame(c, catalogue, 2);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  ExpectStillALinkTo(Record("Game 1", "run1") + Record("Game 3", "run3"));
}

// --- Something other than a regular file in the catalogue's place ---

struct NotAFileCase {
  const char* what;
  std::function<void(const fs::path& catalogue)> make;
  const char* stderrLine;
};

class NotAFileTest : public ::testing::TestWithParam<NotAFileCase> {
 protected:
  TempDirectory dir;
};

TEST_P(NotAFileTest, IsNeverReadAsGamesNorRewrittenAndTheReportNamesIt) {
  const fs::path catalogueFile = dir.Here(kCatalogueFileName);
  GetParam().make(catalogueFile);
  struct stat before {};
  ASSERT_EQ(lstat(catalogueFile.c_str(), &before), 0);
  // The listing ends in the report before anything is read or written, keys or not.
  for (const char* keys : {"<wait:1>k", "aX<Enter>x<Enter>y<Enter><wait:1>k"}) {
    const ChildRun run = RunInChild([&] { return RunLauncherWithKeys(dir.path(), keys); });
    EXPECT_EQ(run.status, 255) << GetParam().what << ", keys " << keys;
    EXPECT_NE(run.errors.find(std::string("merry20: ") + GetParam().stderrLine + "\n"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Path/File access error in ListCatalogue (error 75)"),
              std::string::npos)
        << run.errors;
  }
  struct stat after {};
  ASSERT_EQ(lstat(catalogueFile.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the name still holds what it held";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no catalogue was written beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Places, NotAFileTest,
    ::testing::Values(
        NotAFileCase{"a directory", [](const fs::path& file) { fs::create_directory(file); },
                     "MERRYMKR.DAT: Is a directory"},
        NotAFileCase{"a link to /dev/zero",
                     [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                     "MERRYMKR.DAT -> /dev/zero: Not a regular file but a character device"},
        NotAFileCase{"a FIFO",
                     [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); },
                     "MERRYMKR.DAT: Not a regular file but a FIFO"}));

// --- A catalogue or a folder that cannot be written ---

struct ReadOnlyCase {
  const char* what;
  bool catalogueExists;
  mode_t folderMode;
};

class ReadOnlyCatalogueTest : public ::testing::TestWithParam<ReadOnlyCase> {
 protected:
  ReadOnlyCatalogueTest() {
    if (GetParam().catalogueExists) {
      WriteCatalogue(dir.path(), NumberedRecords(2));
      chmod(dir.Here(kCatalogueFileName).c_str(), 0444);
    }
    chmod(dir.path().c_str(), GetParam().folderMode);
  }
  ~ReadOnlyCatalogueTest() override { chmod(dir.path().c_str(), 0755); }

  // Runs the launcher as an unprivileged user with `keys`; `look` sees the menu's first frame.
  ChildRun RunAsNobody(const std::string& keys, bool expectRestart, int expectStatus) {
    return RunInFolder(dir.path(), [&] {
      if (!BecomeUnprivileged()) return kSkipped;
      Console c;
      Headless h;
      h.keys = ParseKeyScript(keys);
      h.untilPeriod = SecondsToPeriods(60);
      std::string firstEntry = "?";
      h.atPeriod.emplace_back(SecondsToPeriods(0.05), [&](const Frame&) {
        firstEntry = test_support::ReadScreenText(c, 5).substr(2, 12);
      });
      const HeadlessResult result = RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); });
      const std::string listed = GetParam().catalogueExists ? " 1 .) Game 1" : std::string(12, ' ');
      if (firstEntry != listed) return 1;
      if (result.restartRequested != expectRestart) return 2;
      if (!expectRestart && result.status != expectStatus) return 3;
      return 0;
    });
  }
  void ExpectUnchanged() {
    if (GetParam().catalogueExists) {
      EXPECT_EQ(CatalogueOnDisk(dir.path()), NumberedRecords(2));
    } else {
      EXPECT_FALSE(fs::exists(dir.Here(kCatalogueFileName)));
    }
    EXPECT_EQ(EntriesIn(dir.path()), GetParam().catalogueExists ? 1u : 0u)
        << "nothing left beside it";
  }

  TempDirectory dir;
};

TEST_P(ReadOnlyCatalogueTest, ListsAndLaunchesButAChangeReportsPermissionDenied) {
  const char* failures = "1: the list, 2: the launch, 3: the exit status";
  if (GetParam().catalogueExists) {
    // Game 1's command "run1" goes to the shell, which says it has no such program; the notice
    // of a command that could not run takes a key before the restart.
    const ChildRun launch = RunAsNobody("x1<Enter>y<Enter><wait:1>x", true, 0);
    if (launch.status == kSkipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(launch.status, 0) << GetParam().what << ": " << failures << "\n" << launch.errors;
    EXPECT_NE(launch.errors.find("run1"), std::string::npos) << launch.errors;
  } else {
    // A missing catalogue lists nothing and says nothing until a change is tried.
    const ChildRun quiet = RunAsNobody("<wait:2>q", false, 0);
    if (quiet.status == kSkipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(quiet.status, 0) << GetParam().what << ": " << failures << "\n" << quiet.errors;
    EXPECT_EQ(quiet.errors, "");
  }
  ExpectUnchanged();
  for (const char* keys :
       {"aDoom<Enter>doom<Enter>y<Enter><wait:1>k", "t1<Enter>y<Enter><wait:1>k"}) {
    const ChildRun change = RunAsNobody(keys, false, 255);
    EXPECT_EQ(change.status, 0) << GetParam().what << ", " << keys << ": " << failures;
    EXPECT_NE(change.errors.find("Permission denied in"), std::string::npos) << change.errors;
    EXPECT_NE(change.errors.find(": Permission denied\n"), std::string::npos) << change.errors;
    ExpectUnchanged();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ReadOnlyCatalogueTest,
    ::testing::Values(ReadOnlyCase{"a catalogue of mode 0444 in an open folder", true, 0777},
                      ReadOnlyCase{"a catalogue of mode 0444 in a read-only folder", true, 0555},
                      ReadOnlyCase{"no catalogue in a read-only folder", false, 0555}));

// --- Another launcher changed the file since it was listed ---

class ChangedElsewhereTest : public CatalogueTest {};

TEST_F(ChangedElsewhereTest, ARemovalTakesTheGameTheUserSawWhereverItIsNow) {
  struct Case {
    const char* what;
    int number;
    std::vector<std::string> keptNames;
  };
  for (const Case& removal : {Case{"a game that moved up", 2, {"Game 3"}},
                              Case{"a game already gone", 1, {"Game 2", "Game 3"}},
                              Case{"a number past the list", 4, {"Game 2", "Game 3"}}}) {
    WriteCatalogue(NumberedRecords(3));
    ShowMenu();
    // Another launcher removes game 1: a new file takes the catalogue's place.
    WriteFileBytes(Here("new"), NumberedRecords(3).substr(60));
    fs::rename(Here("new"), Here(kCatalogueFileName));
    RemoveGame(c, catalogue, removal.number);
    EXPECT_EQ(NamesOnDisk(), removal.keptNames) << removal.what;
    CloseCatalogue(catalogue);
  }
}

TEST_F(ChangedElsewhereTest, AnAddGoesAfterTheLastRecordOfTheFileAsItIsNow) {
  WriteCatalogue(NumberedRecords(2));
  ShowMenu();
  WriteFileBytes(Here("new"), NumberedRecords(2) + Record("Other", "o"));  // added elsewhere
  fs::rename(Here("new"), Here(kCatalogueFileName));
  EXPECT_EQ(AppendGame(c, catalogue, Entry("Mine", "mine")), ChangeEnd::kMade);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Game 1", "Game 2", "Other", "Mine"}));
  EXPECT_EQ(catalogue.gameCount, 4);
  // Grown to twelve elsewhere: full, and nothing written.
  WriteCatalogue(NumberedRecords(12));
  EXPECT_EQ(AppendGame(c, catalogue, Entry("Mine", "mine")), ChangeEnd::kFull);
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(12));
}

// --- Leftovers of a removal that was killed ---

TEST_F(CatalogueTest, TheNextChangeClearsOnlyTheLaunchersOwnOldLeftovers) {
  WriteCatalogue(NumberedRecords(2));
  const auto make = [this](const std::string& name, int ageSeconds) {
    WriteFileBytes(Here(name), NumberedRecords(1));
    const timespec when{time(nullptr) + (ageSeconds < 0 ? 3600 : -ageSeconds), 0};
    const timespec times[2] = {when, when};
    utimensat(dir.fd(), name.c_str(), times, 0);
  };
  const std::string mine = ".MERRYMKR.DAT.merry20-";
  make(mine + "a1B2c3", 60);         // a killed removal's: goes
  make(mine + "Zz9Yy8", 3600 * 24);  // goes
  std::vector<std::string> kept = {
      "MERRYMKR.DAT.backup",
      "MERRYMKR.DAT.orig01",
      "MERRYMKR.DAT.2024v1",  // the user's own
      "MERRYMKR.DAT.a1B2c3",  // an old launcher's name: a user's file may look the same
      mine + "abc-12",
      mine + "abcdefg",
      mine + "abcde",
      ".MERRYMKR.DAT.merry21-abcdef",
      "MERRYMKR.DAT.merry20-abcdef"};
  for (const std::string& name : kept) make(name, 60);
  make(mine + "future", -1);  // newer than this launcher: stays
  make("target", 60);
  fs::create_symlink("target", Here(mine + "link12"));  // a link is not ours: stays
  fs::create_directory(Here(mine + "dir123"));          // stays
  make(mine + "twoNam", 60);                            // with another name too: stays
  fs::create_hard_link(Here(mine + "twoNam"), Here("second-name"));
  kept.insert(kept.end(), {mine + "future", "target", mine + "link12", mine + "dir123",
                           mine + "twoNam", "second-name", "MERRYMKR.DAT", kLockFileName});
  if (geteuid() == 0) {  // another user's, in a folder they may write to: stays
    make(mine + "others", 60);
    ASSERT_EQ(chown(Here(mine + "others").c_str(), 65534, 65534), 0);
    kept.push_back(mine + "others");
  }
  ShowMenu();
  ASSERT_EQ(AppendGame(c, catalogue, Entry("Doom", "doom")), ChangeEnd::kMade);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename());
  }
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

// --- A huge sparse catalogue ---

TEST_F(CatalogueTest, ARemovalFromATerabyteSparseFileReadsOnlyItsData) {
  WriteCatalogue(NumberedRecords(2));
  const off_t terabyte = off_t{1} << 40;
  const off_t lastRecord = terabyte / 60 * 60;
  const int fd = open(Here(kCatalogueFileName).c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string far = Record("Far away", "far");
  if (pwrite(fd, far.data(), far.size(), lastRecord) != 60) {
    close(fd);
    GTEST_SKIP() << "this file system takes no terabyte file";
  }
  close(fd);
  ShowMenu();
  RemoveGame(c, catalogue, 1);
  // The zero records of the hole were never listed and go; both games around it stay.
  EXPECT_EQ(CatalogueOnDisk(), Record("Game 2", "run2") + far);
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
