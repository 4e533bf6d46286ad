// The single-line field editor behind every prompt of the catalogue's dialogs.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"

namespace merry {

namespace {

// The number after `from` (`next`) or before it in 1..games, wrapping; from a text that is no
// number of the list, the next is 1 and the one before the last.
int SteppedNumber(const std::string& from, bool next, int games) {
  const int now = GameNumber(UpperCaseLetters(from));
  if (now < 1 || now > games) return next ? 1 : games;
  if (next) return now == games ? 1 : now + 1;
  return now == 1 ? games : now - 1;
}

// Waits for the next key without spinning (the wait lets the time base run and shows the
// frame); a pad's button may stand for several keys, which come first, in order.
std::string NextKey(Console& c, std::vector<std::string>& pending, const std::string& text,
                    FieldPad pad) {
  if (pending.empty()) {
    const TypedKey key = WaitTypedKey(c);
    pending = PadFieldKeys(key, text, pad);
    if (pending.empty()) return key.text;
  }
  std::string next = std::move(pending.front());
  pending.erase(pending.begin());
  return next;
}

}  // namespace

std::vector<std::string> PadFieldKeys(const TypedKey& key, const std::string& text, FieldPad pad) {
  if (pad.kind == FieldPad::kYesNo) {
    if (key.pad == PadButton::kA) return {"y", kKeyEnter};
    if (key.pad == PadButton::kB) return {"n", kKeyEnter};
  }
  const bool step = key.pad == PadButton::kUp || key.pad == PadButton::kDown;
  if (pad.kind == FieldPad::kGameNumber && step && pad.games > 0) {
    // As the user would type it: the old number rubbed out, the new one typed. The list reads
    // from the top, so down goes to the next game and up to the one before.
    std::vector<std::string> keys(text.size(), kKeyBackspace);
    for (const char digit :
         std::to_string(SteppedNumber(text, key.pad == PadButton::kDown, pad.games))) {
      keys.emplace_back(1, digit);
    }
    return keys;
  }
  return {};
}

bool FieldEditor(Console& c, std::string& text, int16_t limit, FieldPad pad) {
  RoutineScope scope(c, "FieldEditor");
  const int fieldRow = TextRow(c);
  const int fieldColumn = TextColumn(c);
  const std::string saved = text;
  std::vector<std::string> pending;
  for (;;) {
    SetTextPosition(c, fieldRow, fieldColumn);
    WriteText(c, text, false);
    const std::string key = NextKey(c, pending, text, pad);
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

}  // namespace merry
