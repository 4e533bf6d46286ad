// The remove dialog: a game number typed into the work area, confirmed, and the catalogue
// rewritten without that game.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace merry {

bool RemoveGameDialog(Console& c, Catalogue& catalogue) {
  RoutineScope scope(c, "RemoveGameDialog");
  std::vector<std::string> fields(1);
  return ConfirmedWorkAreaDialog(
      c, fields, 8, 6,
      [&](std::vector<std::string>& f) {
        WriteAt(c, 18, 56, "Press Esc Key to Quit");
        WriteAt(c, 5, 6, "Type In The Game Number Of The Game you want removed [  ]");
        SetTextPosition(c, 5, 60);
        return FieldEditor(c, f[0], 2, ListedNumberField(catalogue));
      },
      [&](const std::vector<std::string>& f) {
        const int number = GameNumber(UpperCaseLetters(f[0]));
        if (number == 0) {
          ShowInvalidNumber(c);
          return DialogEnd{true, true};
        }
        // The kept records go to a new file that replaces the catalogue in one step: whenever
        // the program stops, the catalogue on disk is the old one or the new one, whole.
        if (RemoveGame(c, catalogue, number) == ChangeEnd::kLockBusy) {
          ShowCatalogueBusy(c);
          return DialogEnd{true, true};
        }
        ClearScreen(c);
        return DialogEnd{true, true};
      });
}

}  // namespace merry
