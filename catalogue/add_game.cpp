// The add dialog: a game's name and command line typed into the work area and appended to the
// catalogue as the record after the last one; the full box when twelve are there.
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace {

constexpr std::string_view kFieldBrackets = "[                              ]";

}  // namespace

void AddGameDialog(Console& c, Catalogue& catalogue, int16_t& listChanged) {
  RoutineScope scope(c, "AddGameDialog");
  CopyPage(c, 0, 1);
  std::string name, path, answer;
  int16_t result = 0;
  for (;;) {
    ClearWorkArea(c);
    WriteAt(c, 18, 5, "Use the (<-) backspace Key to Delete Characters.   Press Esc Key to Quit");
    WriteAt(c, 5, 6, "Type In A Game Name For This Menu, You Can Type In Up To 30 Characters");
    WriteAt(c, 7, 25, kFieldBrackets);
    SetTextPosition(c, 7, 26);
    FieldEditor(c, name, result, 30);
    if (result == 0) break;
    WriteAt(c, 9, 15, "Type In The Path and The File Name of The .EXE or .COM");
    WriteAt(c, 11, 25, kFieldBrackets);
    WriteAt(c, 14, 5, "Example : C:\\GAMEDIR\\GAME.EXE");
    SetTextPosition(c, 11, 26);
    FieldEditor(c, path, result, 30);
    if (result == 0) break;
    WriteAt(c, 16, 5, "Is This Correct <y/n> ?");
    SetTextPosition(c, 16, 29);
    FieldEditor(c, answer, result, 1, {FieldPad::kYesNo});
    if (result == 0) break;
    if (UpperCaseLetters(answer) != "Y") {
      name.clear();
      path.clear();
      answer.clear();
      continue;
    }
    StoreField(catalogue.record.name, name);
    StoreField(catalogue.record.path, path);
    // Counted afresh under the lock: another launcher may have added or removed meanwhile.
    if (!AppendGame(c, catalogue)) {
      CatalogueFullBox(c);
      ClearWorkArea(c);
      // The menu's new listing fills the cleared work area.
      listChanged = 1;
      return;
    }
    listChanged = 1;
    ClearScreen(c);
    break;
  }
  CopyPage(c, 1, 0);
}

void CatalogueFullBox(Console& c) {
  RoutineScope scope(c, "CatalogueFullBox");
  DrawBox(c, 160, 48, 472, 147, 1);
  FillBox(c, 161, 49, 471, 146, 0);
  WriteAt(c, 9, 24, "Sorry! All Spaces Have Been Used!");
  WriteAt(c, 12, 38, "O.K.");
  WaitKey(c);
}
