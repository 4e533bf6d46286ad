// The type-ahead buffer, key reads with and without waiting, and the prompted line input with
// its echo, Backspace, the answer rules and "Redo from start".
#include "console/keyboard.h"

#include <vector>

#include "console/console.h"

namespace merry {

void PushKey(Keyboard& k, TypedKey key) {
  if (k.typeAhead.size() < kTypeAheadSize) k.typeAhead.push_back(std::move(key));
}

void PushKey(Keyboard& k, std::string keyText) {
  PushKey(k, TypedKey{std::move(keyText)});
}

std::string PadKeyText(PadButton button) {
  switch (button) {
    case PadButton::kA:
    case PadButton::kStart:
      return kKeyEnter;
    case PadButton::kB:
    case PadButton::kBack:
      return kKeyEsc;
    case PadButton::kUp:
      return kKeyUp;
    case PadButton::kDown:
      return kKeyDown;
    case PadButton::kLeft:
      return kKeyLeft;
    case PadButton::kRight:
      return kKeyRight;
    default:
      return {};
  }
}

bool IsPadDirection(PadButton button) {
  return button == PadButton::kUp || button == PadButton::kDown || button == PadButton::kLeft ||
         button == PadButton::kRight;
}

TypedKey ReadTypedKey(Console& c) {
  ConsoleGuard held(c.lock);
  if (c.keyboard.typeAhead.empty()) return {};
  TypedKey key = std::move(c.keyboard.typeAhead.front());
  c.keyboard.typeAhead.pop_front();
  return key;
}

std::string ReadKey(Console& c) {
  return ReadTypedKey(c).text;
}

TypedKey WaitTypedKey(Console& c) {
  WaitUntil(
      c,
      [](const Console& con) {
        con.lock.AssertHeld();
        return !con.keyboard.typeAhead.empty();
      },
      kNoPeriod);
  return ReadTypedKey(c);
}

std::string WaitKey(Console& c) {
  return WaitTypedKey(c).text.substr(0, 1);
}

std::string UpperCaseLetters(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

namespace {

// The longest line the input takes; further typing is ignored.
constexpr size_t kLongestLine = 255;

// What the line input has echoed: the cells each typed character covers (a tab covers several),
// so that Backspace can blank them again, also after the line ran on and scrolled the screen.
struct EchoedLine {
  std::string text;
  std::vector<std::vector<TextPosition>> cells;  // one entry a character of `text`
};

// Writes one echo cell at the text position and notes where it went.
void EchoCell(Console& c, std::vector<TextPosition>& cells, EchoedLine& line, char code) {
  TextPosition at = CurrentPosition(c);
  if (at.column > c.display.columns) {  // the line end is pending and comes first
    if (at.row >= 24) {
      // The screen scrolls rows 1 to 24 up: so do the cells already echoed there.
      for (auto& written : line.cells) {
        for (TextPosition& cell : written) {
          if (cell.row <= 24) --cell.row;
        }
      }
      for (TextPosition& cell : cells) {
        if (cell.row <= 24) --cell.row;
      }
    }
    at = TextPosition{at.row >= 24 ? 24 : at.row + 1, 1};
  }
  cells.push_back(at);
  WriteText(c, std::string_view{&code, 1}, false);
}

void TypeCharacter(Console& c, EchoedLine& line, char code) {
  std::vector<TextPosition> cells;
  if (code == '\t') {
    // Blanks up to the next tab stop, as the screen's own tab would write them.
    const TextPosition at = CurrentPosition(c);
    const int column = at.column > c.display.columns ? 1 : at.column;
    const int blanks = 8 - (column - 1) % 8;
    for (int k = 0; k < blanks; ++k) EchoCell(c, cells, line, ' ');
  } else {
    EchoCell(c, cells, line, code);
  }
  line.text += code;
  line.cells.push_back(std::move(cells));
}

void EraseCharacter(Console& c, EchoedLine& line) {
  if (line.text.empty()) return;
  const std::vector<TextPosition> cells = std::move(line.cells.back());
  line.cells.pop_back();
  line.text.pop_back();
  for (const TextPosition& cell : cells) {
    if (cell.row < 1) continue;  // scrolled off the top
    SetTextPosition(c, cell.row, cell.column);
    WriteText(c, " ", false);
  }
  const TextPosition first = cells.front();
  if (first.row >= 1) {
    SetTextPosition(c, first.row, first.column);
  } else {
    SetTextPosition(c, 1, 1);
  }
}

bool Typeable(const std::string& key) {
  if (key.size() != 1) return false;
  const auto code = static_cast<unsigned char>(key[0]);
  return code == '\t' || (code >= 32 && code != 127);
}

// Reads keys until Enter; the input position carries a cursor meanwhile, in every mode.
std::string ReadLine(Console& c) {
  struct InputCursor {
    Display& d;
    explicit InputCursor(Display& display) : d(display) { d.inputCursor = true; }
    ~InputCursor() { d.inputCursor = false; }
  } cursor{c.display};
  EchoedLine line;
  for (;;) {
    const std::string key = WaitTypedKey(c).text;
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace) {
      EraseCharacter(c, line);
    } else if (key == kKeyEsc) {
      while (!line.text.empty()) EraseCharacter(c, line);
    } else if (Typeable(key) && line.text.size() < kLongestLine) {
      TypeCharacter(c, line, key[0]);
    }
  }
  WriteText(c, "", true);
  return line.text;
}

struct Answer {
  std::string text;
  bool wholeLine = true;  // nothing but the end of the line follows the answer
};

Answer TakeAnswer(std::string_view line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return {};
  if (line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return {std::string{line.substr(at + 1)}, true};
    const std::string_view rest = line.substr(close + 1);
    // Blanks after the closing quote are no further item.
    return {std::string{line.substr(at + 1, close - at - 1)},
            rest.find_first_not_of(" \t") == std::string_view::npos};
  }
  const size_t comma = line.find(',', at);
  std::string_view answer =
      line.substr(at, comma == std::string_view::npos ? line.npos : comma - at);
  const size_t last = answer.find_last_not_of(' ');
  answer = answer.substr(0, last + 1);
  return {std::string{answer}, comma == std::string_view::npos};
}

}  // namespace

std::string PromptLine(Console& c, std::string_view prompt) {
  for (;;) {
    WriteText(c, prompt, false);
    WriteText(c, "? ", false);
    const Answer answer = TakeAnswer(ReadLine(c));
    if (answer.wholeLine) return answer.text;
    WriteText(c, "", true);
    WriteText(c, "Redo from start", true);
  }
}

}  // namespace merry
