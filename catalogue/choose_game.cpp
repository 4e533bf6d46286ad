// The choose dialog in the key bar: a game number, confirmed, then the game's command line run
// through the shell on the text screen, and the launcher started afresh.
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace {

// The command of an entry: its path without the blanks at either end; inner blanks, quotes and
// shell characters stay, since the path is a command line as the user typed it.
std::string CommandOf(const GameEntry& entry) {
  const std::string path = FieldText(entry.path);
  const size_t first = path.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return path.substr(first, path.find_last_not_of(' ') - first + 1);
}

}  // namespace

void ChooseGameDialog(Console& c, Catalogue& catalogue) {
  RoutineScope scope(c, "ChooseGameDialog");
  CopyPage(c, 0, 1);
  BlankKeyBar(c);
  DrawBox(c, 10, 158, 630, 194, 2);
  WriteAt(c, 22, 6, "What Game Do You Want Play ? [  ]");
  WriteAt(c, 23, 56, "Hit Escape Key To Quit");
  std::string numberText, answer;
  int16_t result = 0;
  SetTextPosition(c, 22, 36);
  FieldEditor(c, numberText, result, 2, ListedNumberField(catalogue));
  if (result != 0) {
    WriteAt(c, 23, 6, "Are You Sure <y/n> ?");
    SetTextPosition(c, 23, 27);
    FieldEditor(c, answer, result, 1, {FieldPad::kYesNo});
  }
  if (result == 0 || UpperCaseLetters(answer) != "Y") {
    CopyPage(c, 1, 0);
    return;
  }
  const int number = GameNumber(UpperCaseLetters(numberText));
  // A number past the last record has no game: running its zero bytes would hand the shell
  // nonsense, so it gets the same message as any other number without a game.
  if (number == 0 || number > catalogue.gameCount) {
    ShowInvalidNumber(c);
    BlankKeyBar(c);
    CopyPage(c, 1, 0);
    return;
  }
  ReadRecord(c, catalogue, number);
  const std::string command = CommandOf(catalogue.record);
  SelectMode(c, 0, 0, 0);
  SetTextGrid(c, 80, 25);
  RunCommand(c, command);
  RestartProgram(c);
}
