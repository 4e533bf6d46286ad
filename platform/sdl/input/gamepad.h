// Gamepads: SDL's game controllers turned into the PC key texts the keyboard gives, with the
// arrows repeating at the keyboard's pace, and the held Back+Start that ends a running game.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace merry {

// One press from a pad. `text` is the key text the keyboard would give (Enter for A and Start,
// Esc for B and Back, the arrows for the directions) or empty for the other buttons, which
// still end a "press any key" wait. `button` is never kNone: it is what marks a key as the
// pad's, for the places that treat pad buttons apart (a number field stepped by up and down,
// y/n answered by A and B). `repeat` marks a held direction's repeats.
struct PadKey {
  std::string text;
  PadButton button = PadButton::kNone;
  bool repeat = false;
};

inline constexpr uint64_t kPadRepeatDelay_ms = 500;     // the PC keyboard's first repeat
inline constexpr uint64_t kPadRepeatInterval_ms = 100;  // then about ten a second
inline constexpr uint64_t kPadExitHold_ms = 1000;       // Back+Start held this long ends a game
// The stick and the triggers (full travel 32767): pressed beyond half way, released only back
// below 30%, so a stick resting near the edge does not chatter.
inline constexpr int kPadPressTravel = 16384;
inline constexpr int kPadReleaseTravel = 9830;

// The inputs of one pad: its buttons, the stick's four directions and the two triggers.
inline constexpr int kPadStickUp = SDL_CONTROLLER_BUTTON_MAX;
inline constexpr int kPadStickDown = kPadStickUp + 1;
inline constexpr int kPadStickLeft = kPadStickUp + 2;
inline constexpr int kPadStickRight = kPadStickUp + 3;
inline constexpr int kPadLeftTrigger = kPadStickUp + 4;
inline constexpr int kPadRightTrigger = kPadStickUp + 5;
inline constexpr int kPadInputCount = kPadStickUp + 6;

struct OpenPad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID instance = -1;
  std::array<bool, kPadInputCount> held{};
  // Held when the buttons were forgotten: gives nothing until released.
  std::array<bool, kPadInputCount> ignored{};
  std::optional<uint64_t> exitHeldSince_ms;  // Back and Start both held since
  bool exitFired = false;                    // this hold has ended a game already
};

struct Pads {
  std::vector<OpenPad> open;
  std::set<std::string> reportedGuids;  // joysticks without a mapping, told once
  bool exitHotkey = true;               // off: Back+Start is only Esc and Enter

  // The one repeating direction, as on the PC keyboard: the latest pressed on any pad.
  SDL_JoystickID repeatPad = -1;
  PadButton repeatButton = PadButton::kNone;  // kNone: nothing repeats
  std::string repeatText;
  uint64_t nextRepeat_ms = 0;

  std::vector<PadKey> ready;  // presses in the order made, for the caller to take
  int exitRequests = 0;       // Back+Start holds completed, for the caller to count down
};

// Before SDL_Init: pads are read while the window is hidden or unfocused (a game has the
// screen), and A/B/X/Y name places, not the labels of a Nintendo layout.
void SetPadHints();

// Starts SDL's game controller support (its built-in mappings and SDL_GAMECONTROLLERCONFIG,
// which SDL reads itself), adds the mappings of `mappingsFolder`/gamecontrollerdb.txt when that
// file is there, and opens the pads already plugged in. False, with a line on stderr, when SDL
// has no game controller support: the launcher then runs on the keyboard alone.
bool StartPads(Pads& pads, const std::string& mappingsFolder);
void ClosePads(Pads& pads);

// Takes one SDL event at time `now_ms`: plugging, unplugging, buttons and axes. False for an
// event that is not a pad's.
bool HandlePadEvent(Pads& pads, const SDL_Event& event, uint64_t now_ms);

// Gives the repeats due by `now_ms` and completes Back+Start holds; call after each pump and
// when the deadline below comes.
void TickPads(Pads& pads, uint64_t now_ms);

// When the next repeat or hold is due (none: nothing held that needs time).
std::optional<uint64_t> NextPadDeadline(const Pads& pads);
// The same as a wait for SDL_WaitEventTimeout: milliseconds from `now_ms`, -1 for none.
int PadWaitTimeout(const Pads& pads, uint64_t now_ms);

// Buttons and directions held now give nothing more (no repeat, no Back+Start hold) until they
// are released and pressed again: for the menu coming back after a game.
void ForgetHeldButtons(Pads& pads);

}  // namespace merry
