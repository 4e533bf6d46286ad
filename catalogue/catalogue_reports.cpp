// The catalogue file through the console: its errors end in the error report, its lock wait runs
// on the console's clock, and the menu's look at the name about once a second.
#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "console/terminal_text.h"

namespace merry {

namespace {

// How often the menu looks at the catalogue's name: about once a second.
constexpr uint64_t kLookEvery_periods = static_cast<uint64_t>(kPeriodsPerSecond);

double ConsoleSeconds(void* context) {
  return static_cast<double>(PeriodsSinceStart(*static_cast<Console*>(context))) /
         kPeriodsPerSecond;
}

// Never false: a quit request during the pause ends the program there.
bool ConsolePause(void* context, double seconds) {
  PauseForOutside(*static_cast<Console*>(context),
                  static_cast<uint64_t>(seconds * kPeriodsPerSecond));
  return true;
}

}  // namespace

void RaiseCatalogueError(Console& c, const CatalogueError& error) {
  if (error.quit) EndProgram(c);
  try {
    RaiseError(c, error.number);
  } catch (BasicError& raised) {
    raised.detail = error.detail;
    throw;
  }
  // Without a trap RaiseError throws; the launcher never installs one.
  throw BasicError{error.number, "the catalogue", error.detail};
}

LockWait ConsoleLockWait(Console& c) {
  return {&c, ConsoleSeconds, ConsolePause};
}

void OpenCatalogue(Console& c, Catalogue& catalogue) {
  const CatalogueError error = OpenCatalogueFile(catalogue.file);
  if (error.failed()) RaiseCatalogueError(c, error);
}

void CloseCatalogue(Catalogue& catalogue) {
  CloseCatalogueFile(catalogue.file);
}

int64_t CatalogueLength(Console& c, Catalogue& catalogue) {
  const CatalogueOutcome<int64_t> length = CatalogueFileLength(catalogue.file);
  if (length.error.failed()) RaiseCatalogueError(c, length.error);
  return length.value;
}

GameEntry ReadRecord(Console& c, Catalogue& catalogue, int number) {
  const CatalogueOutcome<GameEntry> read = ReadEntry(catalogue.file, number);
  if (read.error.failed()) RaiseCatalogueError(c, read.error);
  return read.value;
}

bool CatalogueChangedElsewhere(Catalogue& catalogue, uint64_t now_periods) {
  if (now_periods - catalogue.lookedAt_periods < kLookEvery_periods) return false;
  catalogue.lookedAt_periods = now_periods;
  return IdentityOfName(catalogue.file) != catalogue.file.seen;
}

// A lock another launcher kept for the whole wait is no fault of this one: it is said on the
// dialog's line (and on standard error) and the menu stays.
bool LockWasBusy(const CatalogueError& error) {
  if (!error.lockBusy) return false;
  std::fprintf(stderr, "merry20: %s\n", TextForTerminal(error.detail).c_str());
  return true;
}

ChangeEnd AppendGame(Console& c, Catalogue& catalogue, const GameEntry& entry) {
  catalogue.file.wait = ConsoleLockWait(c);
  const CatalogueOutcome<Appended> appended = AppendEntry(catalogue.file, entry);
  if (LockWasBusy(appended.error)) return ChangeEnd::kLockBusy;
  if (appended.error.failed()) RaiseCatalogueError(c, appended.error);
  catalogue.gameCount = appended.value.gameCount;
  return appended.value.full ? ChangeEnd::kFull : ChangeEnd::kMade;
}

ChangeEnd RemoveGame(Console& c, Catalogue& catalogue, int number) {
  std::optional<SeenEntry> seen;
  if (number >= 1 && static_cast<size_t>(number) <= catalogue.listed.size()) {
    seen = SeenEntry{number, catalogue.listed[static_cast<size_t>(number - 1)]};
  }
  catalogue.file.wait = ConsoleLockWait(c);
  const CatalogueError error = RemoveEntry(catalogue.file, seen).error;
  if (LockWasBusy(error)) return ChangeEnd::kLockBusy;
  if (error.failed()) RaiseCatalogueError(c, error);
  return ChangeEnd::kMade;
}

}  // namespace merry
