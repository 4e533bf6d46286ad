// The keyboard: the type-ahead buffer filled by the platform, key reads with and without waiting,
// and the prompted line input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace merry {

struct Console;

// Keys the program compares with, as key texts.
inline const std::string kKeyEsc{"\x1b"};
inline const std::string kKeyEnter{"\r"};
inline const std::string kKeyBackspace{"\b"};
inline const std::string kKeyLeft{std::string{'\0'} + 'K'};   // scan code 75
inline const std::string kKeyRight{std::string{'\0'} + 'M'};  // scan code 77
inline const std::string kKeyUp{std::string{'\0'} + 'H'};     // scan code 72
inline const std::string kKeyDown{std::string{'\0'} + 'P'};   // scan code 80

inline constexpr size_t kTypeAheadSize = 15;

// A gamepad's buttons by place (A is the south button on every pad, whatever its label). The
// stick gives the directions of the D-pad; the triggers count as buttons when pulled past half
// way.
enum class PadButton : uint8_t {
  kNone,  // not from a pad: a keyboard's key
  kA,
  kB,
  kX,
  kY,
  kBack,
  kGuide,
  kStart,
  kLeftStick,
  kRightStick,
  kLeftShoulder,
  kRightShoulder,
  kUp,
  kDown,
  kLeft,
  kRight,
  kMisc,
  kPaddle1,
  kPaddle2,
  kPaddle3,
  kPaddle4,
  kTouchpad,
  kLeftTrigger,
  kRightTrigger,
};

// One key of the type-ahead buffer: its PC key text (a pad gives the keyboard's texts, and an
// empty one for a button that only ends a "press any key" wait) and the pad button it came from.
// Most readers take the text alone; the few places that treat pad buttons apart (a number field
// stepped by up and down, y/n answered by A and B, the bonus game's bomb) read the button too.
struct TypedKey {
  std::string text;
  PadButton pad = PadButton::kNone;
};

// The key text a pad button gives: Enter for A and Start, Esc for B and Back, the arrows for
// the directions, and empty for the others.
std::string PadKeyText(PadButton button);
// Up, down, left or right: the buttons that repeat while held, as the keyboard's arrows do.
bool IsPadDirection(PadButton button);

// Shared between the program and the platform's key delivery: guarded by the console's lock.
struct Keyboard {
  std::deque<TypedKey> typeAhead;
};

// With the console's lock held; a full buffer drops the key.
void PushKey(Keyboard& k, TypedKey key);
void PushKey(Keyboard& k, std::string keyText);

// Key reads: `Read...` takes the oldest waiting key at once and never waits, `Wait...` waits
// without spinning until a key comes (the wait lets the time base run and shows the frame) and
// takes it. `...Key` gives the key's text, `...TypedKey` the text with the pad button it came
// from. An extended key's text is its zero character and its scan code.

// The oldest waiting key's text, or the empty text when none waits.
std::string ReadKey(Console& c);
// As ReadKey, with the pad button; an empty text and kNone when none waits.
TypedKey ReadTypedKey(Console& c);
// Waits for a key and gives its first character: an extended key gives its zero character alone.
std::string WaitKey(Console& c);
// Waits for a key and gives it whole, with its pad button.
TypedKey WaitTypedKey(Console& c);

// `text` with the letters a-z in upper case and every other byte as it is: how answers, key
// commands and start-up words are compared.
std::string UpperCaseLetters(std::string_view text);
std::string PromptLine(Console& c, std::string_view prompt);

}  // namespace merry
