// The key table from SDL's key events to PC key texts (character codes, code 0 plus the PC scan
// code for extended keys, as the PC keyboard BIOS gives them) and the pairing of key and text
// events within one pump.
#include "platform/sdl/input/keys.h"

#include <cctype>

#include "console/code_page.h"

namespace merry {

namespace {

std::string Extended(int scanCode) {
  return std::string{'\0'} + static_cast<char>(scanCode);
}

// PC scan codes of the letters, a to z, for Alt+letter.
constexpr int kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Keys that are found by their place on the keyboard, whatever the layout.
struct PlacedKey {
  SDL_Scancode scancode;
  int scanCode;    // the PC scan code of the extended key; 0 for a character key
  char character;  // the character code of a character key
};

constexpr PlacedKey kPlacedKeys[] = {
    {SDL_SCANCODE_RETURN, 0, '\r'},   {SDL_SCANCODE_KP_ENTER, 0, '\r'},
    {SDL_SCANCODE_ESCAPE, 0, '\x1b'}, {SDL_SCANCODE_BACKSPACE, 0, '\b'},
    {SDL_SCANCODE_UP, 72, 0},         {SDL_SCANCODE_DOWN, 80, 0},
    {SDL_SCANCODE_LEFT, 75, 0},       {SDL_SCANCODE_RIGHT, 77, 0},
    {SDL_SCANCODE_HOME, 71, 0},       {SDL_SCANCODE_END, 79, 0},
    {SDL_SCANCODE_PAGEUP, 73, 0},     {SDL_SCANCODE_PAGEDOWN, 81, 0},
    {SDL_SCANCODE_INSERT, 82, 0},     {SDL_SCANCODE_DELETE, 83, 0},
    {SDL_SCANCODE_F1, 59, 0},         {SDL_SCANCODE_F2, 60, 0},
    {SDL_SCANCODE_F3, 61, 0},         {SDL_SCANCODE_F4, 62, 0},
    {SDL_SCANCODE_F5, 63, 0},         {SDL_SCANCODE_F6, 64, 0},
    {SDL_SCANCODE_F7, 65, 0},         {SDL_SCANCODE_F8, 66, 0},
    {SDL_SCANCODE_F9, 67, 0},         {SDL_SCANCODE_F10, 68, 0},
    {SDL_SCANCODE_F11, 133, 0},       {SDL_SCANCODE_F12, 134, 0},
};

// The keypad: a digit with Num Lock on, otherwise the extended key printed beside it.
struct KeypadKey {
  SDL_Scancode scancode;
  char digit;
  int scanCode;  // 0: nothing without Num Lock (the 5)
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', 71}, {SDL_SCANCODE_KP_8, '8', 72},      {SDL_SCANCODE_KP_9, '9', 73},
    {SDL_SCANCODE_KP_4, '4', 75}, {SDL_SCANCODE_KP_5, '5', 0},       {SDL_SCANCODE_KP_6, '6', 77},
    {SDL_SCANCODE_KP_1, '1', 79}, {SDL_SCANCODE_KP_2, '2', 80},      {SDL_SCANCODE_KP_3, '3', 81},
    {SDL_SCANCODE_KP_0, '0', 82}, {SDL_SCANCODE_KP_PERIOD, '.', 83},
};

constexpr struct {
  SDL_Scancode scancode;
  char character;
} kKeypadSigns[] = {{SDL_SCANCODE_KP_DIVIDE, '/'},
                    {SDL_SCANCODE_KP_MULTIPLY, '*'},
                    {SDL_SCANCODE_KP_MINUS, '-'},
                    {SDL_SCANCODE_KP_PLUS, '+'}};

// A key that types `ch` when no text says otherwise.
PumpedKey TypingKey(char32_t ch, std::string derived) {
  PumpedKey key;
  key.takesText = true;
  key.typed = ch;
  key.derived = std::move(derived);
  return key;
}

std::string CodeText(int code) {
  if (code < 0) return {};
  return std::string(1, static_cast<char>(code));
}

bool IsAccent(char32_t ch) {
  return ch == '^' || ch == '`' || ch == '~' || ch == 0xA8 || ch == 0xB4 || ch == 0xB8;
}

// A key known by its place on the keyboard (editing keys, Tab, the keypad), whatever the layout
// makes of it; false for any other key.
bool ClassifyPlacedKey(const SDL_Keysym& keysym, PumpedKey& key) {
  const Uint16 mod = keysym.mod;
  for (const PlacedKey& placed : kPlacedKeys) {
    if (placed.scancode != keysym.scancode) continue;
    key.own = placed.scanCode != 0 ? Extended(placed.scanCode) : std::string(1, placed.character);
    return true;
  }
  if (keysym.scancode == SDL_SCANCODE_TAB) {
    key.own = (mod & KMOD_SHIFT) != 0 ? Extended(15) : std::string{"\t"};
    return true;
  }
  for (const KeypadKey& pad : kKeypadKeys) {
    if (pad.scancode != keysym.scancode) continue;
    if ((mod & KMOD_NUM) != 0) {
      key = TypingKey(static_cast<char32_t>(pad.digit), {pad.digit});
    } else if (pad.scanCode != 0) {
      key.own = Extended(pad.scanCode);
    }
    return true;
  }
  for (const auto& sign : kKeypadSigns) {
    if (sign.scancode != keysym.scancode) continue;
    key = TypingKey(static_cast<char32_t>(sign.character), {sign.character});
    return true;
  }
  return false;
}

// A letter key: Alt gives its scan code, Ctrl its control code, otherwise the letter in the case
// that Shift and Caps Lock make.
PumpedKey LetterKey(char32_t ch, Uint16 mod) {
  const int index = static_cast<int>(ch - 'a');
  const std::string altCode = Extended(kLetterScanCodes[index]);
  PumpedKey key = TypingKey(ch, {});
  if ((mod & KMOD_LALT) != 0) {
    key.own = altCode;  // the letter that X11 also sends as text is not typed
  } else if ((mod & KMOD_RALT) != 0) {
    key.own = altCode;  // as AltGr the key may type a character: then that counts
    key.textWins = true;
  } else if ((mod & KMOD_CTRL) != 0) {
    key.own = CodeText(index + 1);
  } else {
    const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    key.derived = CodeText(upper ? std::toupper(static_cast<int>(ch)) : static_cast<int>(ch));
  }
  return key;
}

// What one key press gives, before any text is paired with it.
PumpedKey ClassifyKey(const SDL_Keysym& keysym) {
  PumpedKey placed;
  if (ClassifyPlacedKey(keysym, placed)) return placed;

  const SDL_Keycode sym = keysym.sym;
  // Keys without a character of their own (dead keys, modifiers, keys SDL names by place only)
  // type nothing themselves; a dead key's composed text is taken by the key that follows it.
  if ((sym & SDLK_SCANCODE_MASK) != 0 || sym < 32 || sym == 127 || sym > 0x10FFFF) return {};
  const auto ch = static_cast<char32_t>(sym);
  if (ch >= 0x300 && ch <= 0x36F) return {};  // a dead key named by its combining accent
  const Uint16 mod = keysym.mod;
  const bool leftAlt = (mod & KMOD_LALT) != 0;

  if (ch >= 'a' && ch <= 'z') return LetterKey(ch, mod);
  if (leftAlt && ch >= '0' && ch <= '9') {
    PumpedKey key = TypingKey(ch, {});
    key.own = Extended(ch == '0' ? 129 : 120 + static_cast<int>(ch - '1'));
    return key;
  }
  if (leftAlt) return TypingKey(ch, {});  // Alt with any other character key types nothing
  // An accent key may be a dead key: it types only through the text that comes.
  if (IsAccent(ch)) return TypingKey(ch, {});
  return TypingKey(ch, CodeText(CodePage437FromUnicode(ch)));
}

// The text of a text event in PC character codes; characters the set lacks are left out.
std::string CodePageText(const char* utf8, char32_t& first) {
  std::string out;
  first = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    char32_t ch = *p;
    int extra = 0;
    if (ch >= 0xF0) {
      ch &= 0x07;
      extra = 3;
    } else if (ch >= 0xE0) {
      ch &= 0x0F;
      extra = 2;
    } else if (ch >= 0xC0) {
      ch &= 0x1F;
      extra = 1;
    }
    ++p;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) ch = (ch << 6) | (*p & 0x3Fu);
    if (first == 0) first = ch;
    const int code = CodePage437FromUnicode(ch);
    if (code >= 0) out += static_cast<char>(code);
  }
  return out;
}

char32_t Folded(char32_t ch) {
  return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
}

// Among the candidates of the pump, the first whose character is `ch`; else the latest (a text
// after its key: a dead key before it has no text of its own) or the oldest (texts that came
// before their keys, in the order typed).
template <typename Fits>
PumpedKey* Partner(KeyTranslator& t, char32_t ch, bool latest, Fits fits) {
  PumpedKey* fallback = nullptr;
  for (PumpedKey& item : t.pump) {
    if (!fits(item)) continue;
    if (Folded(item.typed) == Folded(ch)) return &item;
    if (latest || fallback == nullptr) fallback = &item;
  }
  return fallback;
}

void Emit(KeyTranslator& t, const std::string& codes) {
  for (const char code : codes) t.ready.push_back(TypedKey{std::string(1, code)});
}

}  // namespace

void TranslateKeyEvent(KeyTranslator& t, const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {  // key repeat gives further presses
    PumpedKey key = ClassifyKey(event.key.keysym);
    if (key.own.empty() && !key.takesText) return;
    if (key.takesText) {
      // The text may have come first.
      PumpedKey* text = Partner(t, key.typed, false,
                                [](const PumpedKey& item) { return item.isText && !item.taken; });
      if (text != nullptr) {
        text->taken = true;
        key.hasText = true;
        key.text = text->text;
      }
    }
    t.pump.push_back(std::move(key));
  } else if (event.type == SDL_TEXTINPUT) {
    char32_t first = 0;
    std::string codes = CodePageText(event.text.text, first);
    PumpedKey* key = Partner(t, first, true, [](const PumpedKey& item) {
      return !item.isText && item.takesText && !item.hasText;
    });
    if (key != nullptr) {
      key->hasText = true;
      key->text = std::move(codes);
      return;
    }
    PumpedKey text;
    text.isText = true;
    text.typed = first;
    text.text = std::move(codes);
    t.pump.push_back(std::move(text));
  }
}

void EndPump(KeyTranslator& t) {
  for (const PumpedKey& item : t.pump) {
    if (item.isText) {
      if (!item.taken) Emit(t, item.text);  // a text without a key: composed, or an input method's
    } else if (item.hasText && (item.own.empty() || item.textWins)) {
      Emit(t, item.text);
    } else if (!item.own.empty()) {
      t.ready.push_back(TypedKey{item.own});
    } else if (!item.derived.empty()) {
      t.ready.push_back(TypedKey{item.derived});
    }
  }
  t.pump.clear();
}

}  // namespace merry
