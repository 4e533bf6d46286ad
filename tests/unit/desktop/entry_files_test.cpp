// The import's walk through the application folders against what others plant there: folder
// links that lead anywhere, loops, folders others may write to, files of any size.
#include "desktop/entry_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/catalogue_commands.h"
#include "cli/command_line.h"
#include "desktop/desktop_entries.h"

namespace merry {

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class EntryFilesWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    previousMask_ = ::umask(022);
    std::string pattern = (fs::temp_directory_path() / "merry-walk.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Apps("home"));
    fs::create_directories(Apps("system"));
  }
  void TearDown() override {
    fs::remove_all(root_);
    ::umask(previousMask_);
  }

  fs::path Apps(const std::string& base) const { return root_ / base / "applications"; }
  // Writes a game's entry at `path`, making its folders.
  static void Game(const fs::path& path, const std::string& name) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "[Desktop Entry]\nType=Application\nName=" << name
                                          << "\nExec=" << name << "\nCategories=Game;\n";
  }
  InstalledGamesFound Found() const { return FindInstalledGames({Apps("home"), Apps("system")}); }
  static std::vector<std::string> Ids(const InstalledGamesFound& found) {
    std::vector<std::string> ids;
    for (const InstalledGame& game : found.games) ids.push_back(game.desktopFileId);
    return ids;
  }
  // The skipped folders, by their paths below the test's folder, sorted.
  std::vector<std::string> Skipped(const InstalledGamesFound& found) const {
    std::vector<std::string> out;
    for (const SkippedFolder& folder : found.skippedFolders) {
      out.push_back(folder.path.lexically_relative(root_).string() +
                    (folder.fault == FolderFault::kLeadsOutside ? " -> " : " ") +
                    folder.linkTarget.string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  mode_t previousMask_ = 0;
};

TEST_F(EntryFilesWalk, FolderLinksAreFollowedOnlyInsideTheApplicationFolders) {
  Game(Apps("home") / "mine.desktop", "Mine");
  Game(Apps("system") / "vendor/sys.desktop", "Sys");
  Game(root_ / "elsewhere/far.desktop", "Far");
  fs::create_directory_symlink("/", Apps("home") / "root");
  fs::create_directory_symlink(root_ / "elsewhere", Apps("home") / "out");
  fs::create_directory_symlink("../../home", Apps("home") / "up");  // the home folder, not its
                                                                    // applications
  fs::create_directory_symlink(Apps("system") / "vendor", Apps("home") / "linked");

  const InstalledGamesFound found = Found();
  // Nothing of the file system below "/" is looked at: no ID starts with "root-".
  EXPECT_EQ(Ids(found),
            (std::vector<std::string>{"mine.desktop", "linked-sys.desktop", "vendor-sys.desktop"}));
  EXPECT_EQ(Skipped(found), (std::vector<std::string>{
                                "home/applications/out -> " + (root_ / "elsewhere").string(),
                                "home/applications/root -> /",
                                "home/applications/up -> ../../home",
                            }));
  const SkippedFolder root{Apps("home") / "root", "/", FolderFault::kLeadsOutside};
  EXPECT_EQ(SkippedFolderLine(root), "skipped folder: " + root.path.string() +
                                         " -> / (leads out of the application folders)");
  const SkippedFolder planted{"/tmp/\x1b]0;OWNED\a", {}, FolderFault::kOthersMayWrite};
  EXPECT_EQ(SkippedFolderLine(planted),
            "skipped folder: /tmp/\\x1b]0;OWNED\\x07 (another user's, or others may write to it)");
}

TEST_F(EntryFilesWalk, EachFolderIsLookedThroughOnce) {
  Game(Apps("system") / "a/b/deep.desktop", "Deep");
  Game(Apps("system") / "top.desktop", "Top");
  fs::create_directory_symlink("../..", Apps("system") / "a/b/back");  // a loop up
  fs::create_directory_symlink(".", Apps("system") / "a/self");
  fs::create_directory_symlink("a", Apps("system") / "again");  // the same folder twice
  // A second name of the same folder is no new folder either.
  fs::create_directory_symlink(Apps("system") / "a", Apps("system") / "z");

  const InstalledGamesFound found = Found();
  // Whichever name is met first counts; the rest are already seen.
  ASSERT_EQ(found.games.size(), 2u) << testing::PrintToString(Ids(found));
  EXPECT_TRUE(found.skippedFolders.empty());
}

struct FolderModeCase {
  const char* folder;  // below system/applications
  mode_t mode;
  bool read;
};

TEST_F(EntryFilesWalk, FoldersOthersMayWriteToAreNotRead) {
  const FolderModeCase cases[] = {
      {"plain", 0755, true},
      {"closed", 0700, true},
      {"open", 0777, false},
      {"open-to-others", 0757, false},
      {"sticky", 01777, true},  // the user's entries in it are;
                                // see the sticky case below
      {"sticky-shut", 01755, true},
  };
  for (const FolderModeCase& c : cases) {
    Game(Apps("system") / c.folder / "game.desktop", c.folder);
    ASSERT_EQ(::chmod((Apps("system") / c.folder).c_str(), c.mode), 0);
  }
  Game(Apps("system") / "open/inner/deeper.desktop", "Deeper");  // below an open folder
  const InstalledGamesFound found = Found();
  const std::vector<std::string> ids = Ids(found);
  for (const FolderModeCase& c : cases) {
    const std::string id = std::string(c.folder) + "-game.desktop";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), c.read ? 1 : 0) << c.folder;
  }
  EXPECT_EQ(found.games.size(), 4u);
  EXPECT_EQ(Skipped(found), (std::vector<std::string>{"system/applications/open ",
                                                      "system/applications/open-to-others "}));
}

TEST_F(EntryFilesWalk, AnApplicationFolderOthersMayWriteToIsNotRead) {
  Game(Apps("home") / "mine.desktop", "Mine");
  Game(Apps("system") / "planted.desktop", "Planted");
  ASSERT_EQ(::chmod(Apps("system").c_str(), 0777), 0);
  const InstalledGamesFound found = Found();
  EXPECT_EQ(Ids(found), (std::vector<std::string>{"mine.desktop"}));
  EXPECT_EQ(Skipped(found), (std::vector<std::string>{"system/applications "}));
}

TEST_F(EntryFilesWalk, AnEntryFileOthersMayWriteToIsNotRead) {
  Game(Apps("system") / "open.desktop", "Open");
  Game(Apps("system") / "closed.desktop", "Closed");
  ASSERT_EQ(::chmod((Apps("system") / "open.desktop").c_str(), 0666), 0);
  // The user's own link to it is no better.
  fs::create_symlink(Apps("system") / "open.desktop", Apps("home") / "mine.desktop");
  std::vector<std::pair<std::string, EntryFault>> seen;
  for (const InstalledGame& g : Found().games) seen.emplace_back(g.desktopFileId, g.fault);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, EntryFault>>{
                      {"mine.desktop", EntryFault::kOthersMayWrite},
                      {"open.desktop", EntryFault::kOthersMayWrite},
                      {"closed.desktop", EntryFault::kNone},
                  }));
}

// Files, folders and links of another user (uid 65534) in a sticky folder everyone may write to:
// none is taken, the user's and root's are. Only root can make another user's files.
TEST_F(EntryFilesWalk, InAStickyFolderOnlyTheUsersAndRootsEntriesAreRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
  const fs::path sticky = Apps("system") / "shared";
  Game(sticky / "own.desktop", "Own");
  Game(sticky / "theirs.desktop", "Theirs");
  Game(sticky / "their-folder/inside.desktop", "Inside");
  Game(root_ / "kept/linked.desktop", "Linked");
  fs::create_symlink(root_ / "kept/linked.desktop", sticky / "their-link.desktop");
  Game(Apps("system") / "vendor/theirs-too.desktop", "TheirsToo");  // a folder of theirs, 755
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  for (const fs::path& path : {sticky / "theirs.desktop", sticky / "their-folder",
                               sticky / "their-link.desktop", Apps("system") / "vendor"}) {
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  }
  const InstalledGamesFound found = Found();
  std::vector<std::pair<std::string, EntryFault>> seen;
  for (const InstalledGame& g : found.games) seen.emplace_back(g.desktopFileId, g.fault);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, EntryFault>>{
                      {"shared-their-link.desktop", EntryFault::kOthersMayWrite},
                      {"shared-theirs.desktop", EntryFault::kOthersMayWrite},
                      {"shared-own.desktop", EntryFault::kNone},
                  }));
  EXPECT_EQ(Skipped(found), (std::vector<std::string>{"system/applications/shared/their-folder ",
                                                      "system/applications/vendor "}));
}

// --- Files of any size ---

TEST_F(EntryFilesWalk, AFileIsReadUpToTheBoundAndNoFurther) {
  const std::string entry = "[Desktop Entry]\nType=Application\nName=N\nExec=n\nCategories=Game;\n";
  const std::pair<size_t, EntryFileRead> cases[] = {
      {entry.size(), EntryFileRead::kRead},
      {kMaxEntryFileBytes, EntryFileRead::kRead},
      {kMaxEntryFileBytes + 1, EntryFileRead::kTooLarge},
      {3 * kMaxEntryFileBytes, EntryFileRead::kTooLarge},
  };
  for (const auto& [size, read] : cases) {
    const fs::path path = Apps("system") / "sized.desktop";
    std::ofstream(path, std::ios::binary) << entry << std::string(size - entry.size(), '#');
    const EntryFileText text = ReadEntryFile(path);
    EXPECT_EQ(text.read, read) << size;
    EXPECT_EQ(text.text.size(), read == EntryFileRead::kRead ? size : 0) << size;
  }
  EXPECT_EQ(ReadEntryFile(root_ / "none.desktop").read, EntryFileRead::kUnreadable);
}

// A sparse file of 2 GB beside the real entries: skipped by name, the games beside it found,
// and the memory of the search stays small. Run in a child process with its address space
// limited (where the address sanitizer allows), so that a read of the whole file fails at once.
TEST_F(EntryFilesWalk, AHugeSparseFileCostsNoMemory) {
  Game(Apps("system") / "alpha.desktop", "Alpha");
  Game(Apps("home") / "beta.desktop", "Beta");
  {
    const int fd = ::open((Apps("system") / "zz.desktop").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
    ::close(fd);
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    if (!kAddressSanitizer) {
      // What the process holds now, and 256 MiB more.
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t limit =
          static_cast<rlim_t>(pages) * static_cast<rlim_t>(::getpagesize()) + (rlim_t{256} << 20);
      const rlimit space{limit, limit};
      ::setrlimit(RLIMIT_AS, &space);
    }
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    std::string out;
    for (const InstalledGame& game : Found().games) {
      out += DecideInstalledGame(game, {}).line + "\n";
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    out += "grew by MiB: " + std::to_string((after.ru_maxrss - before.ru_maxrss) / 1024 / 16 * 16);
    if (::write(pipeFds[1], out.data(), out.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << out;
  // Less than 16 MiB more: the growth is counted in steps of 16.
  EXPECT_EQ(out,
            "skipped: zz.desktop (file larger than 1 MiB, no desktop entry)\n"
            "added: Alpha\n"
            "added: Beta\n"
            "grew by MiB: 0");
}

}  // namespace

namespace {

// The import runs out of memory in the middle of a walk through many entries: it says so and
// ends with status 1, never with an uncaught exception. The import runs in a fresh run of this
// program (so that no memory other tests left free absorbs the limit), its address space limited
// to what it holds and 2 MiB; only where that can be limited (not under the address sanitizer).
constexpr const char* kImportChildVariable = "MERRY_TEST_IMPORT_WITHOUT_MEMORY";

// The fresh run's part; skipped in any other run.
TEST(EntryFilesImportChild, RunsTheImportWithItsAddressSpaceLimited) {
  const char* root = std::getenv(kImportChildVariable);
  if (root == nullptr) GTEST_SKIP() << "run by AnImportWithoutMemoryReportsAndEnds";
  const fs::path folder = root;
  ::setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (folder / "system").c_str(), 1);
  if (::chdir((folder / "catalogue").c_str()) != 0) ::_exit(3);
  const CommandLine line = ParseCommandLine({"--add-installed-games"});
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t limit =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(::getpagesize()) + (rlim_t{2} << 20);
  const rlimit space{limit, limit};
  ::setrlimit(RLIMIT_AS, &space);
  const std::optional<int> status = RunCatalogueCommand(line);
  std::fflush(stdout);
  ::_exit(status.value_or(4));
}

TEST_F(EntryFilesWalk, AnImportWithoutMemoryReportsAndEnds) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
  for (int n = 0; n < 20000; ++n) {
    std::ofstream(Apps("system") / ("game-number-" + std::to_string(n) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Game " << n << "\nExec=g" << n
        << "\nCategories=Game;\n";
  }
  fs::create_directories(root_ / "catalogue");
  const std::string outPath = (root_ / "out").string(), errPath = (root_ / "err").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(3);
    ::setenv(kImportChildVariable, root_.c_str(), 1);
    ::execl("/proc/self/exe", "merry_tests",
            "--gtest_filter=EntryFilesImportChild.RunsTheImportWithItsAddressSpaceLimited",
            static_cast<char*>(nullptr));
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream errFile(errPath);
  const std::string err{std::istreambuf_iterator<char>(errFile), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("merry20: not enough memory to look through the application entries"),
            std::string::npos)
      << err;
}

}  // namespace

}  // namespace merry
