// Gamepads through SDL's game controller API: plugging and unplugging, the table from pad inputs
// to PC key texts, the arrows' repeat and the Back+Start hold.
#include "platform/sdl/input/gamepad.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "console/keyboard.h"
#include "console/terminal_text.h"

namespace merry {

namespace {

struct InputKey {
  PadButton button;
  const std::string* text;  // nullptr: no key text
};

// Indexed by the pad input (SDL's buttons, then the stick's directions and the triggers).
const InputKey kInputKeys[kPadInputCount] = {
    {PadButton::kA, &kKeyEnter},
    {PadButton::kB, &kKeyEsc},
    {PadButton::kX, nullptr},
    {PadButton::kY, nullptr},
    {PadButton::kBack, &kKeyEsc},
    {PadButton::kGuide, nullptr},
    {PadButton::kStart, &kKeyEnter},
    {PadButton::kLeftStick, nullptr},
    {PadButton::kRightStick, nullptr},
    {PadButton::kLeftShoulder, nullptr},
    {PadButton::kRightShoulder, nullptr},
    {PadButton::kUp, &kKeyUp},
    {PadButton::kDown, &kKeyDown},
    {PadButton::kLeft, &kKeyLeft},
    {PadButton::kRight, &kKeyRight},
    {PadButton::kMisc, nullptr},
    {PadButton::kPaddle1, nullptr},
    {PadButton::kPaddle2, nullptr},
    {PadButton::kPaddle3, nullptr},
    {PadButton::kPaddle4, nullptr},
    {PadButton::kTouchpad, nullptr},
    {PadButton::kUp, &kKeyUp},  // the stick
    {PadButton::kDown, &kKeyDown},
    {PadButton::kLeft, &kKeyLeft},
    {PadButton::kRight, &kKeyRight},
    {PadButton::kLeftTrigger, nullptr},
    {PadButton::kRightTrigger, nullptr},
};
static_assert(SDL_CONTROLLER_BUTTON_MAX == 21, "the key table follows SDL's buttons");

bool IsDirection(PadButton b) {
  return b == PadButton::kUp || b == PadButton::kDown || b == PadButton::kLeft ||
         b == PadButton::kRight;
}

// Inputs are numbered as SDL numbers buttons (ints); the arrays are indexed by size.
size_t Slot(int input) {
  return static_cast<size_t>(input);
}

OpenPad* FindPad(Pads& pads, SDL_JoystickID instance) {
  for (OpenPad& pad : pads.open) {
    if (pad.instance == instance) return &pad;
  }
  return nullptr;
}

// A direction is held while any of its inputs (D-pad or stick) is, and not forgotten.
bool DirectionHeld(const OpenPad& pad, PadButton direction) {
  for (int input = 0; input < kPadInputCount; ++input) {
    if (kInputKeys[input].button == direction && pad.held[Slot(input)] &&
        !pad.ignored[Slot(input)]) {
      return true;
    }
  }
  return false;
}

bool Counts(const OpenPad& pad, int input) {
  return pad.held[Slot(input)] && !pad.ignored[Slot(input)];
}

void UpdateExitHold(Pads& pads, OpenPad& pad, uint64_t now_ms) {
  const bool both =
      Counts(pad, SDL_CONTROLLER_BUTTON_BACK) && Counts(pad, SDL_CONTROLLER_BUTTON_START);
  if (!both || !pads.exitHotkey) {
    pad.exitHeldSince_ms.reset();
    pad.exitFired = false;
  } else if (!pad.exitHeldSince_ms) {
    pad.exitHeldSince_ms = now_ms;
  }
}

void StopRepeatOf(Pads& pads, const OpenPad& pad) {
  if (pads.repeatPad == pad.instance) {
    pads.repeatPad = -1;
    pads.repeatButton = PadButton::kNone;
  }
}

// One input of a pad pressed or released.
void SetInput(Pads& pads, OpenPad& pad, int input, bool down, uint64_t now_ms) {
  if (pad.held[Slot(input)] == down) return;
  const InputKey& key = kInputKeys[input];
  const bool direction = IsDirection(key.button);
  const bool wasHeld = direction && DirectionHeld(pad, key.button);
  pad.held[Slot(input)] = down;
  if (!down) {
    pad.ignored[Slot(input)] = false;
    if (direction && !DirectionHeld(pad, key.button) && pads.repeatPad == pad.instance &&
        pads.repeatButton == key.button) {
      StopRepeatOf(pads, pad);
    }
  } else if (!wasHeld) {  // a direction already held through its other input is no new press
    pads.ready.push_back({key.text != nullptr ? *key.text : std::string{}, key.button, false});
    if (direction) {
      pads.repeatPad = pad.instance;
      pads.repeatButton = key.button;
      pads.repeatText = *key.text;
      pads.nextRepeat_ms = now_ms + kPadRepeatDelay_ms;
    }
  }
  UpdateExitHold(pads, pad, now_ms);
}

// The stick's axis or a trigger moved: pressed beyond half way, released below 30%.
void SetTravel(Pads& pads, OpenPad& pad, int negative, int positive, int value, uint64_t now_ms) {
  const int direction = (negative >= 0 && pad.held[Slot(negative)]) ? -1
                        : pad.held[Slot(positive)]                  ? 1
                                                                    : 0;
  const int travel = value < 0 ? -value : value;
  const int sign = value < 0 ? -1 : 1;
  int now = 0;
  if (direction != 0 && sign == direction && travel >= kPadReleaseTravel) {
    now = direction;
  } else if (travel >= kPadPressTravel) {
    now = sign;
  }
  if (negative >= 0) SetInput(pads, pad, negative, now < 0, now_ms);
  SetInput(pads, pad, positive, now > 0, now_ms);
}

// A device's name is the device's own (any USB device can give any bytes): shown escaped, or
// empty when SDL has none.
std::string NameForTerminal(int deviceIndex) {
  const char* name = SDL_JoystickNameForIndex(deviceIndex);
  return name != nullptr ? TextForTerminal(name) : std::string();
}

void ReportUnmapped(Pads& pads, int deviceIndex) {
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
  if (!pads.reportedGuids.insert(guid).second) return;
  std::fprintf(stderr,
               "merry20: the joystick \"%s\" (GUID %s) has no gamepad mapping and is not used; "
               "a mapping can be added to gamecontrollerdb.txt beside the catalogue\n",
               NameForTerminal(deviceIndex).c_str(), guid);
}

void OpenPadAt(Pads& pads, int deviceIndex) {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (instance < 0 || FindPad(pads, instance) != nullptr) return;
  if (!SDL_IsGameController(deviceIndex)) {
    ReportUnmapped(pads, deviceIndex);
    return;
  }
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    std::fprintf(stderr, "merry20: cannot open the gamepad \"%s\": %s\n",
                 NameForTerminal(deviceIndex).c_str(), SDL_GetError());
    return;
  }
  OpenPad pad;
  pad.controller = controller;
  pad.instance = instance;
  // What is held as the pad comes (the launcher starting again after a game) counts only
  // once released and pressed again.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    pad.held[Slot(b)] =
        SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0;
  }
  const auto axis = [&](SDL_GameControllerAxis a) {
    return static_cast<int>(SDL_GameControllerGetAxis(controller, a));
  };
  const int x = axis(SDL_CONTROLLER_AXIS_LEFTX), y = axis(SDL_CONTROLLER_AXIS_LEFTY);
  pad.held[kPadStickLeft] = x <= -kPadPressTravel;
  pad.held[kPadStickRight] = x >= kPadPressTravel;
  pad.held[kPadStickUp] = y <= -kPadPressTravel;
  pad.held[kPadStickDown] = y >= kPadPressTravel;
  pad.held[kPadLeftTrigger] = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kPadPressTravel;
  pad.held[kPadRightTrigger] = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kPadPressTravel;
  pad.ignored = pad.held;
  pads.open.push_back(pad);
}

// Device numbers of queued events may be stale after another unplugging: every joystick not
// yet open is looked at.
void OpenNewPads(Pads& pads) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPadAt(pads, i);
}

void ClosePad(Pads& pads, SDL_JoystickID instance) {
  const auto at = std::find_if(pads.open.begin(), pads.open.end(),
                               [&](const OpenPad& pad) { return pad.instance == instance; });
  if (at == pads.open.end()) return;
  StopRepeatOf(pads, *at);  // a pad gone mid-hold leaves nothing held
  SDL_GameControllerClose(at->controller);
  pads.open.erase(at);
}

}  // namespace

void SetPadHints() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
}

bool StartPads(Pads& pads, const std::string& mappingsFolder) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "merry20: no gamepads: %s\n", SDL_GetError());
    return false;
  }
  const std::string file =
      mappingsFolder.empty() ? "gamecontrollerdb.txt" : mappingsFolder + "/gamecontrollerdb.txt";
  struct stat info {};
  if (stat(file.c_str(), &info) == 0 && SDL_GameControllerAddMappingsFromFile(file.c_str()) < 0) {
    std::fprintf(stderr, "merry20: cannot read the gamepad mappings of %s: %s\n", file.c_str(),
                 SDL_GetError());
  }
  OpenNewPads(pads);
  return true;
}

void ClosePads(Pads& pads) {
  while (!pads.open.empty()) ClosePad(pads, pads.open.back().instance);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool HandlePadEvent(Pads& pads, const SDL_Event& event, uint64_t now_ms) {
  switch (event.type) {
    case SDL_JOYDEVICEADDED:         // every joystick comes so; only mapped ones as controllers
    case SDL_CONTROLLERDEVICEADDED:  // also a joystick that a mapping added later made a pad
      OpenNewPads(pads);
      return true;
    case SDL_JOYDEVICEREMOVED:
      ClosePad(pads, event.jdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(pads, event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (OpenPad* pad = FindPad(pads, event.cbutton.which);
          pad != nullptr && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
        SetInput(pads, *pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, now_ms);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (OpenPad* pad = FindPad(pads, event.caxis.which)) {
        const int value = event.caxis.value;
        switch (event.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            SetTravel(pads, *pad, kPadStickLeft, kPadStickRight, value, now_ms);
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:  // SDL's y grows downwards
            SetTravel(pads, *pad, kPadStickUp, kPadStickDown, value, now_ms);
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            SetTravel(pads, *pad, -1, kPadLeftTrigger, value, now_ms);
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            SetTravel(pads, *pad, -1, kPadRightTrigger, value, now_ms);
            break;
          default:
            break;
        }
      }
      return true;
    default:
      return false;
  }
}

void TickPads(Pads& pads, uint64_t now_ms) {
  if (pads.repeatButton != PadButton::kNone && now_ms >= pads.nextRepeat_ms) {
    pads.ready.push_back({pads.repeatText, pads.repeatButton, true});
    // One repeat however late the tick: a stalled window does not fill the type-ahead.
    pads.nextRepeat_ms = std::max(pads.nextRepeat_ms + kPadRepeatInterval_ms, now_ms + 1);
  }
  for (OpenPad& pad : pads.open) {
    if (pad.exitHeldSince_ms && !pad.exitFired &&
        now_ms >= *pad.exitHeldSince_ms + kPadExitHold_ms) {
      pad.exitFired = true;
      ++pads.exitRequests;
    }
  }
}

std::optional<uint64_t> NextPadDeadline(const Pads& pads) {
  std::optional<uint64_t> next;
  if (pads.repeatButton != PadButton::kNone) next = pads.nextRepeat_ms;
  for (const OpenPad& pad : pads.open) {
    if (pad.exitHeldSince_ms && !pad.exitFired) {
      const uint64_t due = *pad.exitHeldSince_ms + kPadExitHold_ms;
      next = next ? std::min(*next, due) : due;
    }
  }
  return next;
}

int PadWaitTimeout(const Pads& pads, uint64_t now_ms) {
  const std::optional<uint64_t> next = NextPadDeadline(pads);
  if (!next) return -1;
  if (*next <= now_ms) return 0;
  return static_cast<int>(std::min<uint64_t>(*next - now_ms, 1u << 30));
}

void ForgetHeldButtons(Pads& pads) {
  for (OpenPad& pad : pads.open) {
    pad.ignored = pad.held;
    pad.exitHeldSince_ms.reset();
    pad.exitFired = false;
  }
  pads.repeatPad = -1;
  pads.repeatButton = PadButton::kNone;
}

}  // namespace merry
