// What the catalogue's tests share: a temporary folder holding the catalogue file,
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
#include <iostream>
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
#include "tests/support/screen_text.h"
#include "tests/support/test_folder.h"

namespace merry {

namespace catalogue_test {

using test_support::CheckInFolder;
using test_support::ChildRun;
using test_support::EnterFolderInChild;
using test_support::RunInChild;
using test_support::RunInFolder;
using test_support::TempDirectory;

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

// The catalogue file of `folder`.
inline void WriteCatalogue(const std::filesystem::path& folder, const std::string& bytes) {
  WriteFileBytes(folder / kCatalogueFileName, bytes);
}
// What a missing catalogue reads as: unlike an empty file, it equals no catalogue a test expects.
inline constexpr const char* kNoCatalogueFile = "(no catalogue file)";
// The lock file every change takes, left beside the catalogue for the next change.
inline constexpr const char* kLockFileName = ".MERRYMKR.DAT.merry20-lock";

inline std::string CatalogueOnDisk(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kCatalogueFileName;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file))) return kNoCatalogueFile;
  return ReadFileBytes(file);
}

// The names of the entries in the file, blanks trimmed at the end.
inline std::vector<std::string> NamesOnDisk(const std::filesystem::path& folder) {
  const std::string bytes = CatalogueOnDisk(folder);
  std::vector<std::string> names;
  for (size_t at = 0; at + 60 <= bytes.size(); at += 60) {
    std::string name = bytes.substr(at, 30);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

// The launcher with the keys of `script`: its exit status. It runs in a child working in `folder`,
// where it finds its catalogue and runs its games.
inline int RunLauncherWithKeys(const std::filesystem::path& folder, std::string_view script) {
  const ChildRun run = RunInFolder(folder, [script] {
    Console c;
    Headless h;
    h.keys = ParseKeyScript(script);
    h.untilPeriod = SecondsToPeriods(60);
    return RunHeadless(c, h, [](Console& con) { RunLauncher(con, ""); }).status;
  });
  std::cerr << run.errors;  // as the launcher would have said it here
  return run.status;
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

  void TearDown() override { ExpectLooksTaken(); }
  void ExpectLooksTaken() const {
    EXPECT_TRUE(h.atPeriod.empty()) << "a look at the screen was planned but never happened";
  }

  // Runs `checks` in a child working in the test's folder, as the launcher works in its folder
  // and runs its games there; the looks planned in the child must happen there too.
  void InTestFolder(const std::function<void()>& checks) {
    CheckInFolder(dir.path(), [&] {
      checks();
      ExpectLooksTaken();
    });
  }

  // Start-up's drawing: frame and list on page 1, shown in one step, then drawing on page 0.
  void ShowMenu() { ShowMenuOn(c, catalogue); }
  // Runs the choose dialog on the keys typed; true when the chosen game was launched and a
  // restart asked for.
  bool Choose() {
    try {
      ChooseGameDialog(c, catalogue);
    } catch (const RestartRequest&) {
      return true;
    }
    return false;
  }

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
                            [look = std::move(look)](const Frame&) { look(); });
  }

  // Bells sounded so far.
  int Beeps() const {
    int bells = 0;
    for (const SoundLogEntry& item : c.speaker.log) bells += item.pitchHz == kBellPitchHz ? 1 : 0;
    return bells;
  }

  std::string Text(int row, int column, size_t length) const {
    return test_support::ReadScreenText(c, row).substr(static_cast<size_t>(column - 1), length);
  }
  // The text of a row inside the frame's outlines (columns 3 to 78), trailing blanks removed.
  std::string Row(int row) const {
    std::string text = test_support::ReadScreenText(c, row).substr(2, 76);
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

  // Files of the test's folder.
  std::filesystem::path Here(const std::filesystem::path& name) const { return dir.Here(name); }
  void WriteCatalogue(const std::string& bytes) const {
    catalogue_test::WriteCatalogue(dir.path(), bytes);
  }
  std::string CatalogueOnDisk() const { return catalogue_test::CatalogueOnDisk(dir.path()); }
  std::vector<std::string> NamesOnDisk() const { return catalogue_test::NamesOnDisk(dir.path()); }

  TempDirectory dir;
  Console c;
  Headless h;
  Catalogue catalogue;
};

}  // namespace catalogue_test

}  // namespace merry
