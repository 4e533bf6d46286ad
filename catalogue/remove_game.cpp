// The remove dialog: a game number typed into the work area, confirmed, and the catalogue
// rewritten without that game.
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"

void RemoveGameDialog(Console& c, Catalogue& catalogue, int16_t& listChanged) {
  RoutineScope scope(c, "RemoveGameDialog");
  CopyPage(c, 0, 1);
  std::string numberText, answer;
  int16_t result = 0;
  for (;;) {
    ClearWorkArea(c);
    WriteAt(c, 18, 56, "Press Esc Key to Quit");
    WriteAt(c, 5, 6, "Type In The Game Number Of The Game you want removed [  ]");
    SetTextPosition(c, 5, 60);
    FieldEditor(c, numberText, result, 2, ListedNumberField(catalogue));
    if (result == 0) break;
    WriteAt(c, 8, 6, "Is This Correct <y/n> ?");
    SetTextPosition(c, 8, 29);
    FieldEditor(c, answer, result, 1, {FieldPad::kYesNo});
    if (result == 0) break;
    if (UpperCaseLetters(answer) != "Y") {
      numberText.clear();
      answer.clear();
      continue;
    }
    const int number = GameNumber(UpperCaseLetters(numberText));
    if (number == 0) {
      ShowInvalidNumber(c);
      listChanged = 1;
      break;
    }
    // The kept records go to a new file that replaces the catalogue in one step: whenever the
    // program stops, the catalogue on disk is the old one or the new one, whole.
    RemoveGame(c, catalogue, number);
    listChanged = 1;
    ClearScreen(c);
    break;
  }
  CopyPage(c, 1, 0);
}
