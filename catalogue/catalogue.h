// The game catalogue on the launcher's screen: the catalogue file through the console (its errors
// end in the error report), the list on the menu, the field editor behind every prompt, and the
// dialogs that add, remove and choose a game. The file itself is catalogue_file.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "console/keyboard.h"

namespace merry {

struct Console;

// The catalogue for the launcher's run: the catalogue file of the current directory, the record
// count and what the list showed. The file closes with the catalogue (also when the program ends
// by unwinding) and on exec, so neither a launched game nor the restarted launcher inherits it.
struct Catalogue {
  CatalogueFile file;
  int gameCount = 0;              // records in the file: its length / 60, rounded half to even
  std::vector<GameEntry> listed;  // the records the list was drawn from, by number
  uint64_t lookedAt_periods = 0;  // when the menu last looked at the name
};

// --- The catalogue file through the console ---

// Ends in the report of an unhandled error with the error's number; standard error also gets the
// catalogue's name and the host's own message.
[[noreturn]] void RaiseCatalogueError(Console& c, const CatalogueError& error);
// The lock wait of the launcher: the console's clock, and its pause for another program, during
// which a quit request ends the program.
LockWait ConsoleLockWait(Console& c);
// OpenCatalogueFile, CatalogueFileLength and ReadEntry with the error report (WriteEntry's is a
// test's: catalogue/catalogue_test_only.h).
void OpenCatalogue(Console& c, Catalogue& catalogue);
void CloseCatalogue(Catalogue& catalogue);
int64_t CatalogueLength(Console& c, Catalogue& catalogue);
GameEntry ReadRecord(Console& c, Catalogue& catalogue, int number);
// For the menu pass, with the time base's clock: true, about once a second, when the name no
// longer leads to the file as it was listed (another launcher or an editor changed it).
bool CatalogueChangedElsewhere(Catalogue& catalogue, uint64_t now_periods);

// How a dialog's change ended, when not in the error report.
enum class ChangeEnd : uint8_t {
  kMade,
  kFull,      // twelve games already: nothing written
  kLockBusy,  // another launcher held the lock for the whole wait: nothing written
};
// Appends `entry` after the last record of the catalogue as it is now, and counts it.
ChangeEnd AppendGame(Console& c, Catalogue& catalogue, const GameEntry& entry);
// Removes the game listed as `number` (found again by its record when the file changed since the
// listing) and every record a removal does not keep: kMade or kLockBusy.
ChangeEnd RemoveGame(Console& c, Catalogue& catalogue, int number);

// --- The list on the menu ---

// Clears the work area, opens the catalogue file (expected closed; left open), counts the
// records and writes the first twelve as the numbered list.
void ListCatalogue(Console& c, Catalogue& catalogue);

// --- The dialogs ---

// What a gamepad does in a field beyond the key texts it gives (Enter for A, Esc for B...).
struct FieldPad {
  enum Kind : uint8_t {
    kText,        // nothing more
    kGameNumber,  // up and down step the number through 1 to `games`, wrapping at both ends
    kYesNo,       // A answers y and B answers n, each followed by Enter
  };
  Kind kind = kText;
  int games = 0;  // kGameNumber: the number of listed games
};

// The single-line input: shows `text` from the current text position and edits it until Enter
// (true) or Esc (false, `text` put back as it was on entry). A pad's buttons act as `pad` says,
// each as the keys it stands for would have been typed.
bool FieldEditor(Console& c, std::string& text, int16_t limit, FieldPad pad = {});
// The keys a pad button stands for in such a field, given the field's text now: empty for a
// button that is taken as its own key text.
std::vector<std::string> PadFieldKeys(const TypedKey& key, const std::string& text, FieldPad pad);

// A game number's field: a pad's up and down step through the games listed.
FieldPad ListedNumberField(const Catalogue& catalogue);
// The exact game number "1" to "12" of an upper-cased number text, 0 for any other text.
int GameNumber(std::string_view numberText);
void ClearWorkArea(Console& c);
void BlankKeyBar(Console& c);
// The invalid-number message with a beep in the cleared work area, until a key; then the work
// area is cleared again.
void ShowInvalidNumber(Console& c);
// The message of a change that did not get the lock, with a beep in the cleared work area, until a
// key; then the work area is cleared again.
void ShowCatalogueBusy(Console& c);
// Sets the text position and writes `text` with a line end.
void WriteAt(Console& c, int row, int column, std::string_view text);

// How a work-area dialog's confirmed answer ends it.
struct DialogEnd {
  bool listChanged = false;  // the menu lists the catalogue again
  bool menuBack = true;      // the menu's page is put back (else the list is drawn afresh)
};
// The add and remove dialogs' frame: the menu kept on page 1; in the cleared work area `ask`
// prompts for and edits `fields` (false: Esc); then "Is This Correct <y/n> ?" at `confirmRow`,
// `confirmColumn`. Anything but y asks again with the fields emptied; y hands over to `act`.
// True when the list changed.
bool ConfirmedWorkAreaDialog(Console& c, std::vector<std::string>& fields, int confirmRow,
                             int confirmColumn,
                             const std::function<bool(std::vector<std::string>&)>& ask,
                             const std::function<DialogEnd(const std::vector<std::string>&)>& act);

// Each gives true when the catalogue changed (or may have): the menu lists it again.
bool AddGameDialog(Console& c, Catalogue& catalogue);
void CatalogueFullBox(Console& c);
bool RemoveGameDialog(Console& c, Catalogue& catalogue);
void ChooseGameDialog(Console& c, Catalogue& catalogue);

inline constexpr std::string_view kInvalidNumberMessage =
    "The Game Number Typed In Was Invalid, Please Try Again.  Hit A Key..";
inline constexpr std::string_view kCatalogueBusyMessage =
    "The Game List Is Being Changed Elsewhere, Please Try Again.  Hit A Key..";

}  // namespace merry
