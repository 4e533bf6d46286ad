// The launcher's flags, the folder it works in, and the command tail.
#include "cli/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalogue/path_walk.h"
#include "console/terminal_text.h"

namespace merry {

// Turns the launcher's arguments into a CommandLine and moves the process into the folder they
// name. ReadArguments sorts the arguments into flags, unknown flags and tail words with the help
// of FindFlag and TakeFlag; ParseCommandLine then goes through the flags in order and checks which
// of them go together. A bad line does not stop the reading: it leaves a message in error, so
// error has to be looked at before the rest is used. EnterFolders acts on the parsed line and
// changes the current directory of the whole process. RestartArguments works on the raw arguments
// again, to drop the folder flags for a new run.
const char* const kUsageText =
    "usage: merry20 [--fullscreen] [--no-pad-exit] [-C DIR | --directory DIR | --user-folder]\n"
    "               [WORD[,WORD]...]\n"
    "       merry20 [-C DIR | --directory DIR | --user-folder] --list | --add NAME COMMAND |\n"
    "               --remove N | --add-installed-games [--dry-run] [NAME-OR-ID...] |\n"
    "               --list-installed-games [NAME-OR-ID...]\n"
    "       merry20 --help | --version\n"
    "\n"
    "The words of the command tail, separated by commas:\n"
    "  S        the title music plays\n"
    "  1 .. 10  the menu's background style\n"
    "  BONUS    starts the arcade game instead of the menu\n"
    "\n"
    "  --fullscreen         start in full screen (Alt+Enter switches)\n"
    "  --no-pad-exit        holding Back and Start on a gamepad does not end a running game\n"
    "  -C, --directory DIR  work in the folder DIR\n"
    "  --user-folder        work in $XDG_DATA_HOME/merrymakers (~/.local/share/merrymakers),\n"
    "                       made when missing\n"
    "  --list               print the games: number, tab, name, tab, command line\n"
    "  --add NAME COMMAND   add a game (each up to 30 characters)\n"
    "  --remove N           remove game N as --list numbers it\n"
    "  --add-installed-games [NAME-OR-ID...]\n"
    "                       add the desktop's installed games until the catalogue is full, or\n"
    "                       only those named (by name or desktop-file ID)\n"
    "  --dry-run            with --add-installed-games: say what it would do, change nothing\n"
    "  --list-installed-games [NAME-OR-ID...]\n"
    "                       the same as --add-installed-games --dry-run\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "The games are listed in MERRYMKR.DAT in the folder the launcher works in, the current\n"
    "directory unless a flag names another.\n";

namespace {

// substr cuts at the end of a shorter text, so a text shorter than the start compares unequal and
// needs no length check.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The flag of `program` that `argument` is, with the value given after "=" when there is one.
const FlagSpec* FindFlag(std::string_view argument, FlagProgram program, std::string* joinedValue,
                         bool* joined) {
  // The first match wins, and flags of the other program are passed over, so the launcher treats
  // "--keys" as an unknown word. joinedValue and joined are written only on a match.
  for (const FlagSpec& flag : kFlags) {
    if (flag.program != program) continue;
    if (argument == flag.spelling ||
        (!flag.shortSpelling.empty() && argument == flag.shortSpelling)) {
      *joined = false;
      return &flag;
    }
    // The "=" is part of the comparison, so "--directoryX" does not match. "--directory=games"
    // gives the value "games"; "--directory=" gives an empty one, which TakeFlag refuses. The
    // short spelling has no such form.
    if (flag.valueAfterEquals && StartsWith(argument, std::string(flag.spelling) + "=")) {
      *joinedValue = std::string(argument.substr(flag.spelling.size() + 1));
      *joined = true;
      return &flag;
    }
  }
  return nullptr;
}

// Takes the flag at `at` (and its value, moving `at` past it) into `out`.
void TakeFlag(const FlagSpec& flag, const std::vector<std::string>& arguments, size_t& at,
              std::string value, bool joined, Arguments& out) {
  // Bound to the flag's own element before `at` moves on, so the messages below name the flag and
  // not its value.
  const std::string& argument = arguments[at];
  std::string secondValue;
  if (!flag.value.empty() && !joined) {
    // The last value must still lie inside the arguments. With "--add NAME" at 0 and 1, 0 + 2 >= 2
    // gives the error; `at` has not moved then, so NAME is read next as an ordinary argument.
    if (at + (flag.twoValues ? 2 : 1) >= arguments.size()) {
      out.error = argument + " needs " + std::string(flag.value);
      return;
    }
    // The next argument is taken whatever it looks like: "-C --list" means a folder called
    // "--list", and a "--" here does not end the flags. Leaving `at` on the last value lets the
    // caller's loop step past it.
    value = arguments[++at];
    if (flag.twoValues) secondValue = arguments[++at];
  }
  if (flag.emptyValueRefused && value.empty()) {
    out.error = argument + " needs " + std::string(flag.value);
    return;
  }
  out.flags.push_back({flag.name, std::move(value), std::move(secondValue)});
}

// Walked link by link as the catalogue's name is, so that a link another user planted in a sticky
// folder on the way never leads the launcher into a folder of theirs.
bool Enter(const std::string& folder, std::string& failure) {
  std::string why;
  const int entered = OpenFolderWalked(AT_FDCWD, folder, why);
  // The reason is copied at once because close below may change errno. An empty `why` is what
  // tells a successful fchdir from a failed one.
  if (entered >= 0 && fchdir(entered) != 0) why = std::strerror(errno);
  const bool done = entered >= 0 && why.empty();
  if (entered >= 0) close(entered);
  if (!done) failure = "cannot work in the folder " + folder + ": " + why;
  return done;
}

// The catalogue's actions: one at a time, and none with the menu's command tail.
void TakeCatalogueAction(CommandLine& line, const FlagUse& flag, CatalogueAction action) {
  // Only the first message is kept, but the later action still replaces the request below. After
  // "--list --remove 2" the request is the removal and error is set, so the request must not be
  // carried out without looking at error.
  if (line.catalogue.action != CatalogueAction::kNone && line.error.empty()) {
    line.error =
        "only one of --list, --add, --remove, --add-installed-games and --list-installed-games at "
        "a time";
  }
  // Starts from a fresh request, so nothing of an earlier action, such as a name or number, stays
  // in it.
  line.catalogue = CatalogueRequest{};
  line.catalogue.action = action;
  if (action == CatalogueAction::kAdd) {
    line.catalogue.name = flag.value;
    line.catalogue.commandLine = flag.secondValue;
  }
  if (action == CatalogueAction::kRemove) line.catalogue.number = flag.value;
}

}  // namespace

Arguments ReadArguments(const std::vector<std::string>& arguments, FlagProgram program) {
  Arguments out;
  bool flagsEnded = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (flagsEnded) {
      out.tailWords.push_back(argument);
      continue;
    }
    // The first "--" is dropped and turns flag reading off; a second one is then a plain word of
    // the tail.
    if (argument == "--") {
      flagsEnded = true;
      continue;
    }
    std::string value;
    bool joined = false;
    if (const FlagSpec* flag = FindFlag(argument, program, &value, &joined)) {
      // May move `at` past the flag's values; the loop's own step then goes to the argument after
      // them.
      TakeFlag(*flag, arguments, at, std::move(value), joined, out);
      continue;
    }
    // Such a word goes into both lists: it is warned about and still read as part of the tail. A
    // word with a single dash, such as "-x", goes to the tail without a warning.
    if (StartsWith(argument, "--")) out.unknownFlags.push_back(argument);
    out.tailWords.push_back(argument);
  }
  return out;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Arguments read = ReadArguments(arguments, FlagProgram::kLauncher);
  CommandLine line;
  bool dryRun = false;
  // Not const, because the folder names are moved out of the flags. Flags are handled in the order
  // typed, which keeps several -C folders in the order they have to be entered.
  for (FlagUse& flag : read.flags) {
    switch (flag.name) {
      case FlagName::kHelp:
        line.help = true;
        break;
      case FlagName::kVersion:
        line.version = true;
        break;
      case FlagName::kFullScreen:
        line.fullScreen = true;
        break;
      case FlagName::kNoPadExit:
        line.noPadExit = true;
        break;
      case FlagName::kDirectory:
        line.directories.push_back(std::move(flag.value));
        break;
      case FlagName::kUserFolder:
        line.userFolder = true;
        break;
      case FlagName::kList:
        TakeCatalogueAction(line, flag, CatalogueAction::kList);
        break;
      case FlagName::kAdd:
        TakeCatalogueAction(line, flag, CatalogueAction::kAdd);
        break;
      case FlagName::kRemove:
        TakeCatalogueAction(line, flag, CatalogueAction::kRemove);
        break;
      case FlagName::kAddInstalledGames:
        TakeCatalogueAction(line, flag, CatalogueAction::kAddInstalledGames);
        break;
      case FlagName::kListInstalledGames:
        // Listing is the adding action with dryRun set, so both spellings share one request and
        // one path.
        TakeCatalogueAction(line, flag, CatalogueAction::kAddInstalledGames);
        dryRun = true;
        break;
      case FlagName::kDryRun:
        dryRun = true;
        break;
      default:
        break;  // the replay runner's
    }
  }
  // A flag without its value takes precedence over a complaint about two actions, since the flags
  // read may be incomplete. The checks below add a message only when there is none yet.
  if (!read.error.empty()) line.error = std::move(read.error);
  line.unknownFlags = std::move(read.unknownFlags);
  line.tailWords = std::move(read.tailWords);
  // Checked after the loop, so --dry-run may stand before or after the action it belongs to.
  if (dryRun && line.catalogue.action != CatalogueAction::kAddInstalledGames &&
      line.error.empty()) {
    line.error = "--dry-run goes with --add-installed-games only";
  }
  if (line.catalogue.action == CatalogueAction::kAddInstalledGames) {
    // The words are the games chosen.
    line.catalogue.dryRun = dryRun;
    // Has to come before the check on tail words below, which would otherwise refuse the chosen
    // games. "--add-installed-games chess" ends with chosenGames holding "chess" and an empty
    // tail.
    line.catalogue.chosenGames = std::move(line.tailWords);
    line.tailWords.clear();
  }
  if (line.catalogue.action != CatalogueAction::kNone && !line.tailWords.empty() &&
      line.error.empty()) {
    line.error = "the catalogue's options take no words of the command tail: " +
                 JoinCommandTail(line.tailWords);
  }
  return line;
}

std::string JoinCommandTail(const std::vector<std::string>& words) {
  std::string tail;
  // The blank goes in front of a word only once there is text: "S" and "1" give "S 1", with no
  // blank at either end.
  for (const std::string& word : words) tail += (tail.empty() ? "" : " ") + word;
  return tail;
}

std::string UnknownFlagWarning(std::string_view word) {
  return "merry20: " + TextForTerminal(word) +
         " is no option of the launcher (see merry20 --help); it is read as a word of the "
         "command tail";
}

// The first character is enough to turn down both an empty and a relative XDG_DATA_HOME: with
// "data" and HOME "/home/u" the result is "/home/u/.local/share/merrymakers". An empty result
// tells the caller there is no place.
std::string UserFolder(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is not valid and is ignored, as the base directory rules say.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
    return std::string(xdgDataHome) + "/merrymakers";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/merrymakers";
  return {};
}

namespace {

// Makes `folder` and every missing folder above it with mode 0700 whatever the umask: the user's
// own data, private, as the base directory rules ask of the folders they make.
bool MakePrivateFolders(const std::string& folder, std::string& failure) {
  // The search starts at 1 to skip the root's slash. For "/a/b" the parts are "/a" and then, with
  // end at npos, the whole "/a/b"; the return below comes before npos could be stepped on.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) == 0) {
      // The umask can take bits away from mkdir's mode, even the owner's, without which the next
      // folder down could not be made. Only folders made here are changed; one that exists keeps
      // its mode.
      chmod(part.c_str(), 0700);
    } else if (errno != EEXIST) {
      failure = "cannot make the folder " + part + ": " + std::strerror(errno);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

}  // namespace

// The user folder comes first, so with --user-folder a relative -C is looked up inside it. A
// failure part way leaves the process in the last folder entered; nothing goes back.
bool EnterFolders(const CommandLine& line, std::string& failure) {
  if (line.userFolder) {
    const std::string folder = UserFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) {
      failure = "no folder for the catalogue: neither XDG_DATA_HOME nor HOME is set";
      return false;
    }
    if (!MakePrivateFolders(folder, failure)) return false;
    if (!Enter(folder, failure)) return false;
  }
  // Each folder relative to the one before, as make and git take several.
  for (const std::string& folder : line.directories) {
    if (!Enter(folder, failure)) return false;
  }
  return true;
}

std::vector<std::string> RestartArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> kept;
  bool flagsEnded = false;
  for (size_t at = 0; at < argv.size(); ++at) {
    const std::string& argument = argv[at];
    std::string value;
    bool joined = false;
    // argv[0] is the program's name and is not looked at as a flag; after "--" a "-C" is a word of
    // the tail and has to be kept.
    const FlagSpec* flag = at > 0 && !flagsEnded
                               ? FindFlag(argument, FlagProgram::kLauncher, &value, &joined)
                               : nullptr;
    if (flag != nullptr && flag->choosesFolder) {
      // Steps over a value that stands in its own argument; "--directory=DIR" is a single one.
      // "merry20 -C games --fullscreen S" becomes "merry20 --fullscreen S".
      if (!flag->value.empty() && !joined && at + 1 < argv.size()) ++at;
      continue;
    }
    // The "--" itself is kept, so the new run reads the words after it as tail words too.
    if (at > 0 && argument == "--") flagsEnded = true;
    kept.push_back(argument);
  }
  return kept;
}

}  // namespace merry
