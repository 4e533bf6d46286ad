// The catalogue's actions from the command line. Each opens the catalogue of the current folder
// (the folder flags have been entered), changes it only through AppendEntry and RemoveEntry, and
// says on standard error what kept it from being done.
#include "cli/catalogue_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "console/code_page.h"
#include "console/terminal_text.h"
#include "desktop/desktop_entries.h"
#include "desktop/desktop_entry_text.h"
#include "host/quit_signals.h"

namespace merry {

namespace {

// The quit signals are blocked while a command runs: one that comes is taken at the next pause
// of the lock wait or between two installed games, never in the middle of a change.
struct QuitWatch {
  int taken = 0;  // the signal that ended the command, 0 while none came
};

// Waits up to `seconds` for a quit signal; true when one came (it is then `taken`).
bool QuitSignalCame(QuitWatch& watch, double seconds) {
  const int signal = TakeQuitSignal(seconds);
  if (signal > 0) watch.taken = signal;
  return signal > 0;
}

double MonotonicSeconds(void*) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool SleepUnlessQuit(void* context, double seconds) {
  return !QuitSignalCame(*static_cast<QuitWatch*>(context), seconds);
}

int QuitStatus(const QuitWatch& watch, const char* during) {
  const std::string name(QuitSignalName(watch.taken));
  std::fprintf(stderr, "merry20: stopped by %s %s\n", name.c_str(), during);
  return 128 + watch.taken;
}

// The error's own line, then what it means for the command.
int Failed(const QuitWatch& watch, const CatalogueError& error, const char* whatFailed) {
  if (error.quit)
    return QuitStatus(watch, "while waiting for the catalogue's lock; nothing was changed");
  // The detail names files and link targets that others may have named.
  std::fprintf(stderr, "merry20: %s\nmerry20: %s; the catalogue is as it was\n",
               TextForTerminal(error.detail).c_str(), whatFailed);
  return 1;
}

// A stored field as text for a terminal: without the blanks (and the zero bytes of a short
// record) that pad it, in UTF-8. Codes below 32 and 127 are shown escaped as the control
// characters the shell gets when the command runs, not as the glyphs the menu draws for them: a
// line stays one line and shows what would run. Only another program can have stored them.
std::string FieldForTerminal(const std::array<char, kFieldLength>& field) {
  std::string text(field.data(), field.size());
  text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return TextForTerminal(Utf8FromCodePage437(text));
}

// The records the menu would list from: the first twelve (a longer file is never written by the
// launcher).
CatalogueOutcome<std::vector<GameEntry>> MenuRecords(CatalogueFile& file) {
  CatalogueOutcome<std::vector<GameEntry>> out;
  out.error = OpenCatalogueFile(file);
  if (out.error.failed()) return out;
  const CatalogueOutcome<int64_t> length = CatalogueFileLength(file);
  out.error = length.error;
  const int count = std::min(CountRecords(length.value), kMaxGames);
  for (int n = 1; n <= count && !out.error.failed(); ++n) {
    const CatalogueOutcome<GameEntry> read = ReadEntry(file, n);
    out.error = read.error;
    out.value.push_back(read.value);
  }
  return out;
}

bool Listed(const GameEntry& entry) {
  return entry.name[0] != '\0';
}

// Standard output, flushed: 1 when it could not be written (a full disk, a closed pipe).
int OutputStatus() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::perror("merry20: cannot write the output");
  return 1;
}

int List(CatalogueFile& file, const QuitWatch& watch) {
  const CatalogueOutcome<std::vector<GameEntry>> records = MenuRecords(file);
  if (records.error.failed()) return Failed(watch, records.error, "the games cannot be listed");
  for (size_t i = 0; i < records.value.size(); ++i) {
    const GameEntry& entry = records.value[i];
    if (!Listed(entry)) continue;
    std::printf("%zu\t%s\t%s\n", i + 1, FieldForTerminal(entry.name).c_str(),
                FieldForTerminal(entry.commandLine).c_str());
  }
  return OutputStatus();
}

// What keeps a typed name or command line out of the catalogue, as the add dialog's fields would.
const char* RefusalOfTyped(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::kNoName:
      return "the name is empty or only blanks";
    case AddOutcome::kNoCommand:
      return "the command line is empty or only blanks";
    case AddOutcome::kNameTooLong:
      return "the name is longer than 30 characters";
    case AddOutcome::kNameNotStorable:
      return "the name holds a character the catalogue cannot hold (a control character, or one "
             "the PC character set lacks)";
    case AddOutcome::kCommandTooLong:
      return "the command line is longer than 30 characters (a longer command goes into a "
             "script, and the catalogue names the script)";
    case AddOutcome::kCommandNotStorable:
      return "the command line holds a character the catalogue cannot hold (a control "
             "character, or one the PC character set lacks)";
    default:
      return nullptr;
  }
}

int Add(CatalogueFile& file, const QuitWatch& watch, const CatalogueRequest& request) {
  // The same conversion and limits as an installed game's, with nothing in the catalogue to
  // compare with: a game may be added twice, as in the dialog.
  InstalledGame typed;
  typed.name = request.name;
  typed.commandLine = request.commandLine;
  // A blank name lists as an empty line, and a blank command runs nothing: refused, as an
  // installed game's would be.
  if (Trimmed(typed.name).empty()) {
    typed.fault = EntryFault::kNoName;
  } else if (Trimmed(typed.commandLine).empty()) {
    typed.fault = EntryFault::kNoCommand;
  }
  const InstalledGameDecision decision = DecideTypedGame(typed);
  if (const char* refusal = RefusalOfTyped(decision.outcome)) {
    std::fprintf(stderr, "merry20: %s; nothing was added\n", refusal);
    return 1;
  }
  if (CatalogueError error = OpenCatalogueFile(file); error.failed()) {
    return Failed(watch, error, "the game was not added");
  }
  const CatalogueOutcome<Appended> added = AppendEntry(file, decision.record);
  if (added.error.failed()) return Failed(watch, added.error, "the game was not added");
  if (added.value.full) {
    std::fprintf(stderr, "merry20: the catalogue is full (%d games); nothing was added\n",
                 kMaxGames);
    return 1;
  }
  return 0;
}

// The number as --list shows it: "1" to "12", no sign, blank or leading zero; 0 for anything
// else.
int ListedNumber(const std::string& text) {
  for (int n = 1; n <= kMaxGames; ++n) {
    if (text == std::to_string(n)) return n;
  }
  return 0;
}

int Remove(CatalogueFile& file, const QuitWatch& watch, const std::string& numberText) {
  const CatalogueOutcome<std::vector<GameEntry>> records = MenuRecords(file);
  if (records.error.failed()) return Failed(watch, records.error, "no game was removed");
  const int number = ListedNumber(numberText);
  if (number == 0 || static_cast<size_t>(number) > records.value.size() ||
      !Listed(records.value[static_cast<size_t>(number - 1)])) {
    std::fprintf(stderr,
                 "merry20: there is no game %s in the list (merry20 --list shows the numbers); "
                 "nothing was removed\n",
                 TextForTerminal(numberText).c_str());
    return 1;
  }
  const SeenEntry seen{number, records.value[static_cast<size_t>(number - 1)]};
  const CatalogueOutcome<Removed> removed = RemoveEntry(file, seen);
  if (removed.error.failed()) return Failed(watch, removed.error, "no game was removed");
  if (removed.value.gone) {
    // Another launcher removed or changed it since it was listed: a script may list and retry.
    std::fprintf(stderr,
                 "merry20: game %d is no longer in the catalogue (it was changed meanwhile); "
                 "nothing was removed\n",
                 number);
    return 1;
  }
  return 0;
}

// The games the words choose, in the order of the words (each once), or all of them without
// words; nothing, and a line on standard error for each, when a word chooses none.
std::optional<std::vector<const InstalledGame*>> ChosenGames(
    const std::vector<InstalledGame>& games, const std::vector<std::string>& words) {
  std::vector<const InstalledGame*> chosen;
  if (words.empty()) {
    for (const InstalledGame& game : games) chosen.push_back(&game);
    return chosen;
  }
  bool allFound = true;
  for (const std::string& word : words) {
    bool found = false;
    for (const InstalledGame& game : games) {
      if (!ChoosesGame(word, game)) continue;
      found = true;
      if (std::find(chosen.begin(), chosen.end(), &game) == chosen.end()) chosen.push_back(&game);
    }
    if (!found) {
      std::fprintf(stderr,
                   "merry20: no installed game has the name or desktop-file ID %s "
                   "(merry20 --list-installed-games shows them)\n",
                   TextForTerminal(word).c_str());
      allFound = false;
    }
  }
  if (!allFound) return std::nullopt;
  return chosen;
}

// What the import would do, changing nothing: the decisions against the catalogue as it would
// grow.
int SayWhatWouldBeAdded(std::vector<GameEntry> records,
                        const std::vector<const InstalledGame*>& games) {
  for (const InstalledGame* game : games) {
    const InstalledGameDecision decision = DecideInstalledGame(*game, records);
    if (decision.outcome == AddOutcome::kAdd) records.push_back(decision.record);
    std::printf("%s\n", DryRunLine(*game, decision.outcome).c_str());
  }
  return OutputStatus();
}

// Whether a file (or a link) is there by the catalogue's name; also when it cannot be looked at,
// so that opening it says why.
bool CatalogueIsThere(const CatalogueFile& file) {
  struct stat info {};
  return ::fstatat(file.folder, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
         errno != ENOENT;
}

// The folders not looked through, and where nothing was found.
void SayWhatWasNotFound(const InstalledGamesFound& found,
                        const std::vector<std::filesystem::path>& folders) {
  for (const SkippedFolder& skipped : found.skippedFolders) {
    std::printf("%s\n", SkippedFolderLine(skipped).c_str());
  }
  if (!found.games.empty()) return;
  std::string searched;
  for (const std::filesystem::path& folder : folders) {
    searched += (searched.empty() ? "" : ", ") + TextForTerminal(folder.string());
  }
  std::printf("no installed games among the application entries in %s\n", searched.c_str());
}

// Appends each game the catalogue takes, one change at a time, a line for each.
int AddGames(CatalogueFile& file, QuitWatch& watch, std::vector<GameEntry> records,
             const std::vector<const InstalledGame*>& games) {
  bool full = false;
  for (const InstalledGame* chosen : games) {
    const InstalledGame& game = *chosen;
    if (QuitSignalCame(watch, 0)) {
      OutputStatus();
      return QuitStatus(watch, "before the next game; the games added above stay");
    }
    const InstalledGameDecision decision = DecideInstalledGame(game, records);
    if (decision.outcome != AddOutcome::kAdd || full) {
      std::printf("%s\n", full && decision.outcome == AddOutcome::kAdd
                              ? InstalledGameLine(game, AddOutcome::kCatalogueFull).c_str()
                              : decision.line.c_str());
      continue;
    }
    const CatalogueOutcome<Appended> added = AppendEntry(file, decision.record);
    if (added.error.failed()) {
      OutputStatus();
      return Failed(watch, added.error,
                    ("the game " + TextForTerminal(game.name) + " was not added").c_str());
    }
    // Another launcher may have filled it meanwhile.
    full = added.value.full || added.value.gameCount >= kMaxGames;
    if (!added.value.full) records.push_back(decision.record);
    std::printf("%s\n", InstalledGameLine(
                            game, added.value.full ? AddOutcome::kCatalogueFull : AddOutcome::kAdd)
                            .c_str());
    std::fflush(stdout);
  }
  return OutputStatus();
}

int AddFoundGames(CatalogueFile& file, QuitWatch& watch, const CatalogueRequest& request) {
  const std::vector<std::filesystem::path> folders = ApplicationFoldersOfEnvironment();
  const InstalledGamesFound found = FindInstalledGames(folders);
  const std::optional<std::vector<const InstalledGame*>> games =
      ChosenGames(found.games, request.chosenGames);
  if (!games) {
    std::fprintf(
        stderr, "merry20: %s\n",
        request.dryRun ? "nothing to show" : "nothing was added; the catalogue is as it was");
    return 1;
  }
  CatalogueOutcome<std::vector<GameEntry>> records;
  // A look changes nothing: a missing catalogue is not made (opening it would).
  if (!request.dryRun || CatalogueIsThere(file)) records = MenuRecords(file);
  if (records.error.failed()) return Failed(watch, records.error, "no game was added");
  SayWhatWasNotFound(found, folders);
  if (request.dryRun) return SayWhatWouldBeAdded(std::move(records.value), *games);
  return AddGames(file, watch, std::move(records.value), *games);
}

// Each entry file is read within a bound, but the walk through many folders still needs memory:
// when there is none, the import says so and ends, what it added kept.
int AddInstalledGames(CatalogueFile& file, QuitWatch& watch, const CatalogueRequest& request) {
  try {
    return AddFoundGames(file, watch, request);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs(
        "merry20: not enough memory to look through the application entries; the games added "
        "above stay\n",
        stderr);
    return 1;
  }
}

}  // namespace

std::optional<int> RunCatalogueCommand(const CommandLine& line) {
  const CatalogueRequest& request = line.catalogue;
  if (request.action == CatalogueAction::kNone) return std::nullopt;
  BlockQuitSignals();
  QuitWatch watch;
  CatalogueFile file;
  // Real time, as the launcher's wait: at most ten seconds, ended by a quit signal.
  file.wait = {&watch, MonotonicSeconds, SleepUnlessQuit};
  switch (request.action) {
    case CatalogueAction::kList:
      return List(file, watch);
    case CatalogueAction::kAdd:
      return Add(file, watch, request);
    case CatalogueAction::kRemove:
      return Remove(file, watch, request.number);
    case CatalogueAction::kAddInstalledGames:
      return AddInstalledGames(file, watch, request);
    case CatalogueAction::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace merry
