// The choose dialog in the key bar: a game number, confirmed, then the game's command line run
// through the shell on the text screen, and the launcher started afresh.
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace merry {

namespace {

// The command of an entry: its command line without the blanks at either end; inner blanks,
// quotes and shell characters stay, as the user typed them.
std::string CommandOf(const GameEntry& entry) {
  const std::string line = FieldText(entry.commandLine);
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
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
  SetTextPosition(c, 22, 36);
  bool entered = FieldEditor(c, numberText, 2, ListedNumberField(catalogue));
  if (entered) {
    WriteAt(c, 23, 6, "Are You Sure <y/n> ?");
    SetTextPosition(c, 23, 27);
    entered = FieldEditor(c, answer, 1, {FieldPad::kYesNo});
  }
  if (!entered || UpperCaseLetters(answer) != "Y") {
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
  const std::string command = CommandOf(ReadRecord(c, catalogue, number));
  SelectMode(c, 0, 0, 0);
  SetTextGrid(c, 80, 25);
  RunCommand(c, command);
  RestartProgram(c);
}

}  // namespace merry
