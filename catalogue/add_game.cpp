// The add dialog: a game's name and command line typed into the work area and appended to the
// catalogue as the record after the last one; the full box when twelve are there.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace merry {

namespace {

constexpr std::string_view kFieldBrackets = "[                              ]";

// The name and the command line: false on Esc.
bool AskForGame(Console& c, std::vector<std::string>& fields) {
  WriteAt(c, 18, 5, "Use the (<-) backspace Key to Delete Characters.   Press Esc Key to Quit");
  WriteAt(c, 5, 6, "Type In A Game Name For This Menu, You Can Type In Up To 30 Characters");
  WriteAt(c, 7, 25, kFieldBrackets);
  SetTextPosition(c, 7, 26);
  if (!FieldEditor(c, fields[0], 30)) return false;
  WriteAt(c, 9, 15, "Type In The Path and The File Name of The .EXE or .COM");
  WriteAt(c, 11, 25, kFieldBrackets);
  WriteAt(c, 14, 5, "Example : C:\\GAMEDIR\\GAME.EXE");
  SetTextPosition(c, 11, 26);
  return FieldEditor(c, fields[1], 30);
}

}  // namespace

bool AddGameDialog(Console& c, Catalogue& catalogue) {
  RoutineScope scope(c, "AddGameDialog");
  std::vector<std::string> fields(2);
  return ConfirmedWorkAreaDialog(
      c, fields, 16, 5, [&](std::vector<std::string>& f) { return AskForGame(c, f); },
      [&](const std::vector<std::string>& f) {
        GameEntry entry;
        StoreField(entry.name, f[0]);
        StoreField(entry.commandLine, f[1]);
        // Counted afresh under the lock: another launcher may have added or removed meanwhile.
        const ChangeEnd end = AppendGame(c, catalogue, entry);
        if (end == ChangeEnd::kLockBusy) {
          ShowCatalogueBusy(c);
          return DialogEnd{true, true};
        }
        if (end == ChangeEnd::kFull) {
          CatalogueFullBox(c);
          ClearWorkArea(c);
          // The menu's new listing fills the cleared work area.
          return DialogEnd{true, false};
        }
        ClearScreen(c);
        return DialogEnd{true, true};
      });
}

void CatalogueFullBox(Console& c) {
  RoutineScope scope(c, "CatalogueFullBox");
  DrawBox(c, 160, 48, 472, 147, 1);
  FillBox(c, 161, 49, 471, 146, 0);
  WriteAt(c, 9, 24, "Sorry! All Spaces Have Been Used!");
  WriteAt(c, 12, 38, "O.K.");
  WaitKey(c);
}

}  // namespace merry
