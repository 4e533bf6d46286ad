// Turning SDL's key and text events into key texts for the type-ahead buffer.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "console/keyboard.h"

namespace merry {

// One key press of the current pump, or a text that came without a key (yet).
struct PumpedKey {
  bool isText = false;     // a text event no key has taken
  bool taken = false;      // a text that a key took: it gives nothing itself
  std::string own;         // the key's own key text (Enter, an arrow, Alt+letter, Ctrl+letter)
  std::string derived;     // what the key types when no text comes for it
  bool takesText = false;  // a text that comes belongs to this key
  bool textWins = false;   // the text, when one comes, replaces `own` (AltGr may type)
  bool hasText = false;
  std::string text;    // the text in PC character codes (may be empty: nothing typeable)
  char32_t typed = 0;  // the character the key stands for, to pair keys and texts
};

// SDL does not promise that a key's text event follows its key event: the keys of one pump are
// held, texts are paired with them in either order, and a key without text derives its code.
// Feed every event of one pump, then call EndPump; the key texts come out in the order typed.
struct KeyTranslator {
  std::vector<PumpedKey> pump;
  std::vector<TypedKey> ready;
};

void TranslateKeyEvent(KeyTranslator& t, const SDL_Event& event);
void EndPump(KeyTranslator& t);

}  // namespace merry
