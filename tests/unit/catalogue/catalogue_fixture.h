// What the catalogue's tests share: a temporary current directory holding the catalogue file,
// records built from texts, and a console on the headless platform with the menu on it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"

namespace catalogue_test {

// Makes a fresh directory the current one for the lifetime of the object.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "merry-cat.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~TempDirectory() {
    std::error_code ignored;
    close(fd_);
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }  // the catalogue's routines are given the folder this way

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  int fd_ = -1;
};

// One 60-byte record: both texts padded with blanks to 30 characters.
inline std::string Record(std::string_view name, std::string_view path) {
  std::string bytes(60, ' ');
  bytes.replace(0, std::min<size_t>(name.size(), 30), name.substr(0, 30));
  bytes.replace(30, std::min<size_t>(path.size(), 30), path.substr(0, 30));
  return bytes;
}

// The same record as a catalogue entry.
inline GameEntry Entry(std::string_view name, std::string_view commandLine) {
  GameEntry entry;
  StoreField(entry.name, name);
  StoreField(entry.commandLine, commandLine);
  return entry;
}

// Records named "Game 1" ... with paths "run1" ...
inline std::string NumberedRecords(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    bytes += Record("Game " + std::to_string(n), "run" + std::to_string(n));
  }
  return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteCatalogue(const std::string& bytes) {
  WriteFileBytes(kCatalogueFileName, bytes);
}
// What a missing catalogue reads as: unlike an empty file, it equals no catalogue a test expects.
inline constexpr const char* kNoCatalogueFile = "(no catalogue file)";

inline std::string CatalogueOnDisk() {
  if (!std::filesystem::exists(std::filesystem::symlink_status(kCatalogueFileName))) {
    return kNoCatalogueFile;
  }
  return ReadFileBytes(kCatalogueFileName);
}

// The names of the entries in the file, blanks trimmed at the end.
inline std::vector<std::string> NamesOnDisk() {
  const std::string bytes = CatalogueOnDisk();
  std::vector<std::string> names;
  for (size_t at = 0; at + 60 <= bytes.size(); at += 60) {
    std::string name = bytes.substr(at, 30);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

// What a child run gave: its exit status (or -signal) and what it wrote to standard error.
struct ChildRun {
  int status = 0;
  std::string errors;
};

// Runs `body` in a child process whose standard error is collected; `body` gives the exit status.
inline ChildRun RunInChild(const std::function<int()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1000, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[1]);
    _exit(body());
  }
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    run.errors.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

// The launcher with the keys of `script`, in the current directory: its exit status.
inline int RunLauncherWithKeys(std::string_view script) {
  Console c;
  Headless h;
  h.keys = ParseKeyScript(script);
  h.untilPeriod = SecondsToPeriods(60);
  return RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); }).status;
}

// The menu as start-up builds it: frame and list on page 1, shown in one step, then drawing on
// page 0.
inline void ShowMenuOn(Console& c, Catalogue& catalogue) {
  SelectMode(c, 8, 1, 0);
  DrawMenuFrame(c);
  ListCatalogue(c, catalogue);
  CopyPage(c, 1, 0);
  SelectMode(c, 8, 0, 0);
}

// A child's exit status for a case the host does not allow.
constexpr int kSkipped = 77;

// In a child process run as root: goes on as the unprivileged user "nobody", so that access
// rights count. False when that is not possible; true at once for a user who is not root.
inline bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// A console on the headless platform in a temporary directory, with the menu screen built as
// start-up builds it, for calling the catalogue's routines directly.
class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() {
    catalogue.file.folder = dir.fd();
    AttachHeadless(c, h);
    h.untilPeriod = SecondsToPeriods(600);  // a test waiting for keys that never come stops
  }

  void TearDown() override {
    EXPECT_TRUE(h.atPeriod.empty()) << "a look at the screen was planned but never happened";
  }

  // Start-up's drawing: frame and list on page 1, shown in one step, then drawing on page 0.
  void ShowMenu() { ShowMenuOn(c, catalogue); }

  // Keys typed after those typed before, or from now on, as a key script (0.1 s apart).
  void Type(std::string_view script) {
    std::string error;
    std::vector<ScriptedKey> keys = ParseKeyScript(script, &error);
    ASSERT_EQ(error, "");
    const uint64_t from = std::max(c.speaker.clockPeriods, LastKeyPeriod());
    for (ScriptedKey& key : keys) key.atPeriod += from;
    h.keys.insert(h.keys.end(), keys.begin(), keys.end());
  }

  // Runs `routine` until it waits for a key that is not typed: true when it was stopped there,
  // false when it returned before.
  template <class Routine>
  bool RunUntilKeysRunOut(Routine routine) {
    h.untilPeriod = std::max(LastKeyPeriod(), c.speaker.clockPeriods) + SecondsToPeriods(1);
    bool stopped = false;
    try {
      routine();
    } catch (const StopRun&) {
      stopped = true;
    }
    h.untilPeriod = c.speaker.clockPeriods + SecondsToPeriods(600);
    return stopped;
  }

  uint64_t LastKeyPeriod() const { return h.keys.empty() ? 0 : h.keys.back().atPeriod; }
  // Calls `look` in the wait that is running `seconds` after the last key typed so far.
  void LookAfterLastKey(double seconds, std::function<void()> look) {
    h.atPeriod.emplace_back(LastKeyPeriod() + SecondsToPeriods(seconds),
                            [look](const Frame&) { look(); });
  }

  // Bells sounded so far.
  int Beeps() const {
    int bells = 0;
    for (const SoundLogEntry& item : c.speaker.log) bells += item.pitchHz == kBellPitchHz ? 1 : 0;
    return bells;
  }

  std::string Text(int row, int column, size_t length) const {
    return RowText(c, row).substr(static_cast<size_t>(column - 1), length);
  }
  // The text of a row inside the frame's outlines (columns 3 to 78), trailing blanks removed.
  std::string Row(int row) const {
    std::string text = RowText(c, row).substr(2, 76);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The attribute of the first inked pixel of a cell, 0 when the cell is blank.
  int InkOf(int row, int column) const {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint8_t a = PixelAt(c, c.display.shownPage, (column - 1) * 8 + x, (row - 1) * 8 + y);
        if (a != 0) return a;
      }
    }
    return 0;
  }
  bool WorkAreaBlank() const {
    for (int y = 21; y <= 149; ++y) {
      for (int x = 11; x <= 629; ++x) {
        if (PixelAt(c, c.display.shownPage, x, y) != 0) return false;
      }
    }
    return true;
  }
  std::vector<uint8_t> ShownPage() const {
    return c.display.pages[static_cast<size_t>(c.display.shownPage)];
  }

  TempDirectory dir;
  Console c;
  Headless h;
  Catalogue catalogue;
};

}  // namespace catalogue_test
