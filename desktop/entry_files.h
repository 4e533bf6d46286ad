// The entry files below the application folders: which folders are looked through, whose files
// are taken, and each file read within a bound.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/desktop_entries.h"

namespace merry {

struct EntryFileFound {
  std::filesystem::path path;
  bool othersFile = false;  // another user's, in a sticky folder that others may write to
};

struct EntryFilesFound {
  // By their path below the application folder, so that of two files giving one ID the same one
  // always counts.
  std::map<std::filesystem::path, EntryFileFound> files;
  std::vector<SkippedFolder> skippedFolders;
};

// The canonical forms of the application folders that are there: the places a folder link may
// lead to.
std::vector<std::filesystem::path> CanonicalFolders(
    const std::vector<std::filesystem::path>& folders);

// Every .desktop file below `folder` that may be read (see FindInstalledGames), and the folders
// that were not looked through.
EntryFilesFound CollectEntryFiles(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& linkTargets);

enum class EntryFileRead { kRead, kUnreadable, kTooLarge, kOutOfMemory, kOthersMayWrite };

struct EntryFileText {
  EntryFileRead read = EntryFileRead::kUnreadable;
  std::string text;  // for kRead
};

// The file's text when it is a regular file of the user or root that no one else may write to
// and has at most kMaxEntryFileBytes; nothing larger is ever held in memory.
EntryFileText ReadEntryFile(const std::filesystem::path& path);

}  // namespace merry
