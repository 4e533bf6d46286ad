// The games installed on the desktop, found among its application entries, and what adding each
// of them to the catalogue does.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace merry {

// --- Reading one application entry ---

// The keys of a desktop entry's [Desktop Entry] group, as written (escapes not yet undone). The
// first of a repeated key counts.
struct DesktopEntry {
  std::map<std::string, std::string, std::less<>> keys;
};

// The [Desktop Entry] group of a file's text, or nothing when the text is no key file (a line that
// is no group, key or comment; a key before the first group; a group named twice) or has no such
// group. Values are not checked for UTF-8 here: only the ones used are.
std::optional<DesktopEntry> ReadDesktopEntry(std::string_view fileText);
// A string value with its escapes undone: \s \n \t \r \\ (any other backslash stays as written).
std::string UnescapeValue(std::string_view value);
// The items of a list value (separated by ';', "\;" inside an item), each unescaped.
std::vector<std::string> ListItems(std::string_view value);

// The arguments of an Exec value (already unescaped) with its field codes removed: nothing when
// its quoting cannot be read. An argument that was only field codes is dropped.
std::optional<std::vector<std::string>> ExecArguments(std::string_view exec);
// The arguments as one command line for /bin/sh -c that runs exactly them: each argument bare
// when the shell reads it as it stands, otherwise in single quotes.
std::string ShellCommandLine(const std::vector<std::string>& arguments);
// Whether the shell takes `word`, as the first word of a command line, for one of its own
// built-ins or reserved words rather than a program: a desktop runs an entry's program directly,
// where `eval` or `.` is no program, but the shell would make the rest of the line shell code.
bool IsShellOwnWord(std::string_view word);

// --- Finding the installed games ---

// What keeps an entry's game out of the catalogue, whatever the catalogue holds.
enum class EntryFault {
  kNone,
  kNameNotUtf8,        // the name is not UTF-8 text
  kNoName,             // the name is empty
  kNoCommand,          // no Exec line, or only field codes in it
  kCommandUnreadable,  // the Exec line's quoting cannot be read, or it is not UTF-8 text
  kRunsInTerminal,     // the game needs a terminal, which the menu does not give it
  kProgramIsShellOwn,  // the program is a built-in or reserved word of the shell (IsShellOwnWord)
  kLauncherItself,     // the launcher's own entry: it would open a launcher inside the launcher
  // The file, not read as an entry (its name is empty, the desktop-file ID names it):
  kFileTooLarge,    // larger than kMaxEntryFileBytes, far more than any real entry
  kOutOfMemory,     // there was not the memory to read it
  kOthersMayWrite,  // another user's file, or one that others may write to
};

// The most an entry file is read: real ones have a few KiB.
inline constexpr size_t kMaxEntryFileBytes = size_t{1} << 20;

struct InstalledGame {
  std::string name;         // the untranslated Name, as read
  std::string commandLine;  // the Exec line without field codes, for /bin/sh -c
  std::string desktopFileId;
  std::filesystem::path sourcePath;
  EntryFault fault = EntryFault::kNone;
};

// The folders of application entries, the one that wins first: $XDG_DATA_HOME/applications (by
// default ~/.local/share), then each folder of $XDG_DATA_DIRS (by default /usr/local/share and
// /usr/share) with /applications. Empty texts stand for unset variables; relative folders in them
// are not used.
std::vector<std::filesystem::path> ApplicationFolders(std::string_view dataHome,
                                                      std::string_view home,
                                                      std::string_view dataDirs);
// The same from this process's environment.
std::vector<std::filesystem::path> ApplicationFoldersOfEnvironment();

// Why a folder below the application folders was not looked through.
enum class FolderFault {
  kLeadsOutside,    // a folder link whose target is in none of the application folders
  kOthersMayWrite,  // another user's folder, or one others may write to without the sticky bit
};

struct SkippedFolder {
  std::filesystem::path path;
  std::filesystem::path linkTarget;  // for kLeadsOutside: where the link leads
  FolderFault fault = FolderFault::kOthersMayWrite;
};

struct InstalledGamesFound {
  std::vector<InstalledGame> games;
  std::vector<SkippedFolder> skippedFolders;  // in the order they were met
};

// The games among the application entries of `folders`: entries of Type Application in the Game
// category that are neither Hidden nor NoDisplay, and whose TryExec program (if any) is there. The
// first file of a desktop-file ID decides for that ID, also when it hides the game, is no entry,
// cannot be read or is too large (the user's own file replaces the system's, whatever it holds).
// Sorted by name (letters a to z without regard to case), then by ID; files not read as entries
// come first, named by their ID.
//
// Only what the user or root put there is read: a folder (or file) of another user, or one that
// others may write to, is not, except that in a sticky folder the user's and root's own entries
// are. A folder link is followed only to a folder inside one of `folders`, and each folder (by
// device and inode) is looked through once from each of `folders`.
InstalledGamesFound FindInstalledGames(const std::vector<std::filesystem::path>& folders);
// The line printed for a folder that was not looked through, its path and target escaped for a
// terminal.
std::string SkippedFolderLine(const SkippedFolder& folder);

// --- Adding a found game to the catalogue ---

enum class AddOutcome {
  kAdd,
  kNameNotUtf8,
  kNoName,
  kNoCommand,
  kCommandUnreadable,
  kRunsInTerminal,
  kProgramIsShellOwn,
  kLauncherItself,
  kFileTooLarge,
  kOutOfMemory,
  kOthersMayWrite,
  kNameTooLong,
  kNameNotStorable,  // a character of the name has no form in the PC character set
  kCommandTooLong,
  kCommandNotStorable,
  kAlreadyThere,  // a game of the catalogue has the same name or the same command line
  kCatalogueFull,
};

struct InstalledGameDecision {
  AddOutcome outcome = AddOutcome::kAdd;
  GameEntry record{};  // the record to append, for kAdd
  std::string line;    // what to print: "added: NAME" or "skipped: NAME (REASON)"
};

// What to do with `game`, given the records the catalogue holds now: add it as `record`, or skip
// it for the reason the outcome gives. Names and command lines are held in the PC character set,
// at most 30 characters each, and compared with the records as the stored fields are. The name is
// folded into the set where a plain fold exists (NameInCodePage437); the command line is exact.
InstalledGameDecision DecideInstalledGame(const InstalledGame& game,
                                          std::span<const GameEntry> catalogueRecords);
// The same for a name and command line typed for the catalogue: the name is taken exactly, what
// the set lacks refused, so that the user can type it otherwise.
InstalledGameDecision DecideTypedGame(const InstalledGame& game);
// The line printed for `game` with `outcome`, its name (or desktop-file ID) as TextForTerminal
// shows it; a game whose name is not text or blank is named by its desktop-file ID. Also for an
// append that found the catalogue full after all (another launcher added meanwhile).
std::string InstalledGameLine(const InstalledGame& game, AddOutcome outcome);
// Whether `word` chooses `game` for the import: its desktop-file ID with or without ".desktop",
// its name, or its name as the catalogue would hold it, letters a to z without regard to case.
bool ChoosesGame(std::string_view word, const InstalledGame& game);
// The line of a look that changes nothing: "would add: NAME [ID]" or "would skip: NAME [ID]
// (REASON)".
std::string DryRunLine(const InstalledGame& game, AddOutcome outcome);

}  // namespace merry
