// The games among the desktop's application entries: the folders the entries are in, and the
// entries that are shown games (entry_files.cpp finds and reads the files).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "console/terminal_text.h"
#include "desktop/desktop_entries.h"
#include "desktop/desktop_entry_text.h"
#include "desktop/entry_files.h"

namespace merry {

namespace fs = std::filesystem;

namespace {

#ifndef MERRY_APP_ID
#define MERRY_APP_ID "example.merrymakers.merry20"
#endif

// The launcher's own entry, as installed (by its file's name) and as published (by its id), and
// its program: adding it would open a launcher inside the launcher.
constexpr std::string_view kOwnDesktopFileIds[] = {"merry20.desktop", MERRY_APP_ID ".desktop"};
constexpr std::string_view kOwnProgram = "merry20";

bool IsTrue(const DesktopEntry& entry, std::string_view key) {
  const auto found = entry.keys.find(key);
  if (found == entry.keys.end()) return false;
  const std::string_view value = Trimmed(found->second);
  return value == "true" || value == "1";
}

std::optional<std::string> StringValue(const DesktopEntry& entry, std::string_view key) {
  const auto found = entry.keys.find(key);
  if (found == entry.keys.end()) return std::nullopt;
  return UnescapeValue(found->second);
}

void AddFolder(std::vector<fs::path>& folders, std::string_view base) {
  const fs::path path{std::string(base)};
  if (path.is_absolute()) folders.push_back(path / "applications");
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether the program TryExec names is there: an executable file by its path, or on the search
// path.
bool ProgramIsThere(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  std::string_view searchPath = Environment("PATH");
  while (!searchPath.empty()) {
    const size_t colon = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, colon);
    const std::string candidate =
        (folder.empty() ? std::string(".") : std::string(folder)) + "/" + program;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) break;
    searchPath.remove_prefix(colon + 1);
  }
  return false;
}

// The desktop-file ID of a file below an applications folder: its path there with '-' for '/'.
std::string DesktopFileId(const fs::path& relative) {
  std::string id = relative.generic_string();
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

bool IsShownGame(const DesktopEntry& entry) {
  if (StringValue(entry, "Type") != "Application") return false;
  if (IsTrue(entry, "Hidden") || IsTrue(entry, "NoDisplay")) return false;
  const auto categories = entry.keys.find("Categories");
  if (categories == entry.keys.end()) return false;
  const std::vector<std::string> items = ListItems(categories->second);
  if (std::find(items.begin(), items.end(), "Game") == items.end()) return false;
  const std::optional<std::string> tryExec = StringValue(entry, "TryExec");
  return !tryExec || tryExec->empty() || ProgramIsThere(*tryExec);
}

// The command line of the entry: its Exec arguments for the shell, run in the entry's Path
// folder when it names one.
void TakeCommand(const DesktopEntry& entry, InstalledGame& game) {
  const std::optional<std::string> exec = StringValue(entry, "Exec");
  const std::optional<std::string> folder = StringValue(entry, "Path");
  if (!exec || Trimmed(*exec).empty()) {
    game.fault = EntryFault::kNoCommand;
    return;
  }
  const std::optional<std::vector<std::string>> arguments = ExecArguments(*exec);
  if (!DecodeUtf8(*exec) || !arguments || (folder && !DecodeUtf8(*folder))) {
    game.fault = EntryFault::kCommandUnreadable;
    return;
  }
  if (arguments->empty()) {
    game.fault = EntryFault::kNoCommand;
    return;
  }
  if (IsShellOwnWord(arguments->front())) {
    game.fault = EntryFault::kProgramIsShellOwn;
    return;
  }
  if (fs::path(arguments->front()).filename() == kOwnProgram) {
    game.fault = EntryFault::kLauncherItself;
    return;
  }
  game.commandLine = ShellCommandLine(*arguments);
  if (folder && !folder->empty()) {
    game.commandLine = "cd " + ShellCommandLine({*folder}) + " && " + game.commandLine;
  }
}

std::optional<InstalledGame> GameOfEntry(const DesktopEntry& entry) {
  if (!IsShownGame(entry)) return std::nullopt;
  const std::optional<std::string> name = StringValue(entry, "Name");
  if (!name) return std::nullopt;  // an entry without its name is no entry
  InstalledGame game;
  game.name = *name;
  if (!DecodeUtf8(game.name)) {
    game.fault = EntryFault::kNameNotUtf8;
  } else if (Trimmed(game.name).empty()) {
    game.fault = EntryFault::kNoName;
  } else if (IsTrue(entry, "Terminal")) {
    game.fault = EntryFault::kRunsInTerminal;
  } else {
    TakeCommand(entry, game);
  }
  return game;
}

std::string FoldedCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool ComesBefore(const InstalledGame& a, const InstalledGame& b) {
  const std::string foldedA = FoldedCase(a.name), foldedB = FoldedCase(b.name);
  if (foldedA != foldedB) return foldedA < foldedB;
  if (a.name != b.name) return a.name < b.name;
  return a.desktopFileId < b.desktopFileId;
}

InstalledGame UnreadFile(EntryFault fault) {
  InstalledGame game;
  game.fault = fault;
  return game;
}

// The game of one entry file, or nothing when the file is no shown game. A file that could not
// be read as an entry is one with its fault, named by its ID.
std::optional<InstalledGame> GameOfFile(const EntryFileText& file) {
  switch (file.read) {
    case EntryFileRead::kRead:
      break;
    case EntryFileRead::kUnreadable:
      return std::nullopt;
    case EntryFileRead::kTooLarge:
      return UnreadFile(EntryFault::kFileTooLarge);
    case EntryFileRead::kOutOfMemory:
      return UnreadFile(EntryFault::kOutOfMemory);
    case EntryFileRead::kOthersMayWrite:
      return UnreadFile(EntryFault::kOthersMayWrite);
  }
  try {
    const std::optional<DesktopEntry> entry = ReadDesktopEntry(file.text);
    return entry ? GameOfEntry(*entry) : std::nullopt;
  } catch (const std::bad_alloc&) {
    return UnreadFile(EntryFault::kOutOfMemory);
  }
}

}  // namespace

std::vector<fs::path> ApplicationFolders(std::string_view dataHome, std::string_view home,
                                         std::string_view dataDirs) {
  std::vector<fs::path> folders;
  if (!dataHome.empty()) {
    AddFolder(folders, dataHome);
  } else if (!home.empty()) {
    AddFolder(folders, (fs::path(std::string(home)) / ".local/share").string());
  }
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (;;) {
    const size_t colon = dataDirs.find(':');
    AddFolder(folders, dataDirs.substr(0, colon));
    if (colon == std::string_view::npos) break;
    dataDirs.remove_prefix(colon + 1);
  }
  return folders;
}

std::vector<fs::path> ApplicationFoldersOfEnvironment() {
  return ApplicationFolders(Environment("XDG_DATA_HOME"), Environment("HOME"),
                            Environment("XDG_DATA_DIRS"));
}

InstalledGamesFound FindInstalledGames(const std::vector<fs::path>& folders) {
  const std::vector<fs::path> linkTargets = CanonicalFolders(folders);
  std::set<std::string> idsSeen;
  InstalledGamesFound found;
  for (const fs::path& folder : folders) {
    EntryFilesFound files = CollectEntryFiles(folder, linkTargets);
    for (SkippedFolder& skipped : files.skippedFolders) {
      found.skippedFolders.push_back(std::move(skipped));
    }
    for (const auto& [relative, file] : files.files) {
      std::string id = DesktopFileId(relative);
      if (idsSeen.contains(id)) continue;
      const EntryFileText text = file.othersFile ? EntryFileText{EntryFileRead::kOthersMayWrite, {}}
                                                 : ReadEntryFile(file.path);
      // What another user may have written is no entry of the user's: it hides nothing.
      if (text.read != EntryFileRead::kOthersMayWrite) idsSeen.insert(id);
      std::optional<InstalledGame> game = GameOfFile(text);
      if (!game) continue;
      if (std::find(std::begin(kOwnDesktopFileIds), std::end(kOwnDesktopFileIds), id) !=
          std::end(kOwnDesktopFileIds)) {
        game->fault = EntryFault::kLauncherItself;
      }
      game->desktopFileId = std::move(id);
      game->sourcePath = file.path;
      found.games.push_back(std::move(*game));
    }
  }
  std::sort(found.games.begin(), found.games.end(), ComesBefore);
  return found;
}

std::string SkippedFolderLine(const SkippedFolder& folder) {
  if (folder.fault == FolderFault::kLeadsOutside) {
    return "skipped folder: " + TextForTerminal(folder.path.string()) + " -> " +
           TextForTerminal(folder.linkTarget.string()) + " (leads out of the application folders)";
  }
  return "skipped folder: " + TextForTerminal(folder.path.string()) +
         " (another user's, or others may write to it)";
}

}  // namespace merry
