// The flags of the launcher (--help, --version, --fullscreen, the folder to work in) and of the
// replay runner, recognised in one place, taken off the arguments before the command tail is read.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace merry {

// The programs that read flags: the launcher itself and the headless replay runner.
enum class FlagProgram { kLauncher, kReplay };

enum class FlagName {
  kHelp,
  kVersion,
  kFullScreen,
  kNoPadExit,
  kDirectory,
  kUserFolder,
  kKeys,
  kUntil,
  kPicture,
  kSoundLog,
  kSoundWav,
  kList,
  kAdd,
  kRemove,
  kAddInstalledGames,
  kListInstalledGames,
  kDryRun,
};

struct FlagSpec {
  FlagName name;
  FlagProgram program;
  std::string_view spelling;       // "--directory"
  std::string_view shortSpelling;  // "-C", or empty
  std::string_view value;          // what the value is, for the message when it is missing; empty:
                                   // the flag takes none
  bool valueAfterEquals = false;   // "--directory=DIR" too
  bool emptyValueRefused = false;
  bool choosesFolder =
      false;               // left out of a restart's arguments (the new run inherits the folder)
  bool twoValues = false;  // the value is two arguments ("--add NAME COMMAND")
};

inline constexpr std::array<FlagSpec, 17> kFlags{{
    {FlagName::kHelp, FlagProgram::kLauncher, "--help", "", ""},
    {FlagName::kVersion, FlagProgram::kLauncher, "--version", "", ""},
    {FlagName::kFullScreen, FlagProgram::kLauncher, "--fullscreen", "", ""},
    {FlagName::kNoPadExit, FlagProgram::kLauncher, "--no-pad-exit", "", ""},
    {FlagName::kDirectory, FlagProgram::kLauncher, "--directory", "-C", "the name of a folder",
     true, true, true},
    {FlagName::kUserFolder, FlagProgram::kLauncher, "--user-folder", "", "", false, false, true},
    {FlagName::kKeys, FlagProgram::kReplay, "--keys", "", "a key script"},
    {FlagName::kUntil, FlagProgram::kReplay, "--until", "", "SECONDS"},
    {FlagName::kPicture, FlagProgram::kReplay, "--png", "", "SECONDS:FILE"},
    {FlagName::kSoundLog, FlagProgram::kReplay, "--sound-log", "", "a file name"},
    {FlagName::kSoundWav, FlagProgram::kReplay, "--sound-wav", "", "a file name"},
    {FlagName::kList, FlagProgram::kLauncher, "--list", "", ""},
    {FlagName::kAdd, FlagProgram::kLauncher, "--add", "", "a name and a command line", false, false,
     false, true},
    {FlagName::kRemove, FlagProgram::kLauncher, "--remove", "", "a game number"},
    {FlagName::kAddInstalledGames, FlagProgram::kLauncher, "--add-installed-games", "", ""},
    {FlagName::kListInstalledGames, FlagProgram::kLauncher, "--list-installed-games", "", ""},
    {FlagName::kDryRun, FlagProgram::kLauncher, "--dry-run", "", ""},
}};

struct FlagUse {
  FlagName name;
  std::string value;
  std::string secondValue;  // of a flag with two values
};

// The arguments as a program's flags see them. Before a "--" an argument that is a flag of the
// program is taken off; everything else, from a "--" on everything, is a word of the command tail.
struct Arguments {
  std::vector<FlagUse> flags;  // in the order given
  std::string error;           // a flag without its value
  // Words that look like flags ("--" and more) but are none of the program's: they stay words
  // of the tail, and the launcher warns of them.
  std::vector<std::string> unknownFlags;
  std::vector<std::string> tailWords;
};

Arguments ReadArguments(const std::vector<std::string>& arguments, FlagProgram program);

// A change or a look at the catalogue from the command line, done instead of starting the menu.
enum class CatalogueAction { kNone, kList, kAdd, kRemove, kAddInstalledGames };
struct CatalogueRequest {
  CatalogueAction action = CatalogueAction::kNone;
  std::string name;         // --add: as typed (UTF-8)
  std::string commandLine;  // --add
  std::string number;       // --remove: as typed
  // --add-installed-games: the games to add, by name or desktop-file ID (all when empty), and
  // whether only to say what would be done (--dry-run, --list-installed-games).
  std::vector<std::string> chosenGames;
  bool dryRun = false;
};

// The launcher's own line.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool fullScreen = false;
  bool noPadExit = false;  // Back+Start held on a pad does not end a running game
  // The folders of --directory / -C, entered in this order before anything else.
  std::vector<std::string> directories;
  bool userFolder = false;  // --user-folder: the launcher's folder in the user's data folder
  CatalogueRequest catalogue;
  std::string error;  // a flag without its value; two catalogue actions, or one with a tail
  std::vector<std::string> unknownFlags;
  std::vector<std::string> tailWords;  // what is left: the command tail, word by word
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The words joined by single blanks, as the command tail the program reads.
std::string JoinCommandTail(const std::vector<std::string>& words);
// The warning for a word that looks like a flag of the launcher and is none.
std::string UnknownFlagWarning(std::string_view word);

// The launcher's folder for a user: $XDG_DATA_HOME/merrymakers, or with XDG_DATA_HOME unset,
// empty or relative, ~/.local/share/merrymakers. Empty when neither variable gives a place.
std::string UserFolder(const char* xdgDataHome, const char* home);

// Makes the folder the line names the current one (the user folder is created when missing).
// Gives false and the reason when a folder cannot be entered.
bool EnterFolders(const CommandLine& line, std::string& failure);

// The arguments (argv[0] first) for the launcher's start after a game: the same, without the
// folder flags. The new run inherits the folder this one works in, so a relative folder is not
// entered twice.
std::vector<std::string> RestartArguments(const std::vector<std::string>& argv);

extern const char* const kUsageText;

}  // namespace merry
