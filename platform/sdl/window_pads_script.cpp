// The test-only virtual pad of the window's loop, fed line by line from a FIFO that the
// environment names: the end-to-end tests and benchmarks drive the real binary's pad code with
// it. Nothing of it exists unless the variable is set.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/sdl/window_pads.h"

namespace {

// A vendor SDL knows no pads of: the virtual controller gets SDL's own mapping.
constexpr Uint16 kTestVendor = 0x1209;
constexpr Uint16 kTestProduct = 0x5020;

void ApplyLine(SDL_Joystick* joystick, const std::string& line) {
  std::istringstream words(line);
  std::string verb, name;
  int value = 0;
  words >> verb >> name;
  if (verb == "press" || verb == "release") {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
      SDL_JoystickSetVirtualButton(joystick, button, verb == "press" ? 1 : 0);
      return;
    }
  } else if (verb == "axis" && (words >> value) && value >= -32768 && value <= 32767) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID) {
      SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
      return;
    }
  }
  std::fprintf(stderr, "merry20: %s: not a pad line: %s\n", kScriptedPadVariable, line.c_str());
}

}  // namespace

void StartScriptedPad(ScriptedPad& s) {
  const char* fifo = std::getenv(kScriptedPadVariable);
  if (fifo == nullptr || *fifo == '\0') return;
  // Not blocking, opened before any writer; for writing too, so that the FIFO never reads as
  // ended when a writer closes it (the loop sleeps on it, and an ended FIFO would wake it always).
  s.fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (s.fd < 0) {
    std::fprintf(stderr, "merry20: %s: cannot open %s\n", kScriptedPadVariable, fifo);
    return;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = kTestVendor;
  desc.product_id = kTestProduct;
  desc.name = "Test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  s.joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (s.joystick == nullptr) {
    std::fprintf(stderr, "merry20: %s: no virtual pad: %s\n", kScriptedPadVariable, SDL_GetError());
    return;
  }
  // The triggers rest at the low end of the virtual axis.
  SDL_JoystickSetVirtualAxis(s.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(s.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

void ReadScriptedPad(ScriptedPad& s) {
  if (s.fd < 0 || s.joystick == nullptr) return;
  char buffer[256];
  for (ssize_t got; (got = read(s.fd, buffer, sizeof buffer)) > 0;) {
    s.partLine.append(buffer, static_cast<size_t>(got));
  }
  for (size_t end; (end = s.partLine.find('\n')) != std::string::npos;) {
    ApplyLine(s.joystick, s.partLine.substr(0, end));
    s.partLine.erase(0, end + 1);
  }
}

void CloseScriptedPad(ScriptedPad& s) {
  if (s.joystick != nullptr) {
    const SDL_JoystickID instance = SDL_JoystickInstanceID(s.joystick);
    SDL_JoystickClose(s.joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }
  }
  if (s.fd >= 0) close(s.fd);
  s = ScriptedPad{};
}
