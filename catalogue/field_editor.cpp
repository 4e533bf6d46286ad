// The single-line field editor behind every prompt of the catalogue's dialogs.
#include <string>

#include "catalogue/catalogue.h"
#include "console/console.h"

bool FieldEditor(Console& c, std::string& text, int16_t limit) {
  RoutineScope scope(c, "FieldEditor");
  const int fieldRow = TextRow(c);
  const int fieldColumn = TextColumn(c);
  const std::string saved = text;
  for (;;) {
    SetTextPosition(c, fieldRow, fieldColumn);
    WriteText(c, text, false);
    const std::string key = WaitForKeyText(c);
    if (key == kKeyEsc) {
      text = saved;
      return false;
    }
    if (key == kKeyEnter) return true;
    if (key == kKeyBackspace) {
      if (text.empty()) {
        Beep(c);
        continue;
      }
      SetTextPosition(c, fieldRow, fieldColumn);
      SetCursorVisible(c, true);
      WriteText(c, std::string(text.size(), ' '), true);
      text.pop_back();
      continue;
    }
    // An extended key (a zero character and its scan code) is refused like a full field: in a
    // name it would hide the game from the list, in a command line it would cut the command.
    const bool extended = !key.empty() && key[0] == '\0';
    if (!extended && static_cast<int>(text.size()) < limit) {
      text += key;
    } else {
      Beep(c);
    }
  }
}
