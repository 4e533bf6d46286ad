// The test program's virtual pad of the window's loop, fed line by line from a FIFO that the
// environment names. Nothing of it exists unless the variable is set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "console/terminal_text.h"
#include "platform/sdl/input/window_pads_script.h"

namespace merry {

namespace {

// A vendor SDL knows no pads of: the virtual controller gets SDL's own mapping.
constexpr Uint16 kTestVendor = 0x1209;
constexpr Uint16 kTestProduct = 0x5020;

// Whether the line set the pad; false for anything else.
bool ApplyLine(SDL_Joystick* joystick, const std::string& line) {
  std::istringstream words(line);
  std::string verb, name;
  int value = 0;
  words >> verb >> name;
  if (verb == "press" || verb == "release") {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
      SDL_JoystickSetVirtualButton(joystick, button, verb == "press" ? 1 : 0);
      return true;
    }
  } else if (verb == "axis" && (words >> value) && value >= -32768 && value <= 32767) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID) {
      SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
      return true;
    }
  }
  std::fprintf(stderr, "merry20: %s: not a pad line: %s\n", kScriptedPadVariable,
               TextForTerminal(line).c_str());
  return false;
}

bool IsFifo(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The FIFO is read no more; the pad stays plugged in as it was set.
void LetGo(ScriptedPad& s, const char* why) {
  std::fprintf(stderr, "merry20: %s: %s; the test pad is read no more\n", kScriptedPadVariable,
               why);
  close(s.fd);
  s.fd = -1;
  s.partLine.clear();
}

// One more piece of nonsense; false when it was one too many and the FIFO is let go.
bool BearNonsense(ScriptedPad& s) {
  if (++s.nonsense < kScriptedPadNonsense) return true;
  LetGo(s, "too much of what it gives is no pad line");
  return false;
}

// Takes the bytes read: each whole line is applied, a line too long is dropped up to its end.
void TakeBytes(ScriptedPad& s, std::string_view bytes) {
  // Each read that is all of a dropped line counts once more: an endless line is let go too.
  if (s.dropping && bytes.find('\n') == std::string_view::npos && !BearNonsense(s)) return;
  while (!bytes.empty() && s.fd >= 0) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!s.dropping) s.partLine.append(piece);
    if (!s.dropping && s.partLine.size() > kScriptedPadLine) {
      std::fprintf(stderr, "merry20: %s: a line longer than %zu bytes is dropped\n",
                   kScriptedPadVariable, kScriptedPadLine);
      s.partLine.clear();
      s.dropping = true;
      if (!BearNonsense(s)) return;
    }
    if (end == std::string_view::npos) return;  // the line goes on in the next read
    if (!s.dropping && !ApplyLine(s.joystick, s.partLine) && !BearNonsense(s)) return;
    s.partLine.clear();
    s.dropping = false;
  }
}

}  // namespace

void StartScriptedPad(ScriptedPad& s) {
  const char* fifo = std::getenv(kScriptedPadVariable);
  if (fifo == nullptr || *fifo == '\0') return;
  // Only a FIFO, looked at before it is opened: opening a device may do something, and a file or
  // a device such as /dev/zero would always be ready and never end.
  struct stat st {};
  if (stat(fifo, &st) != 0) {
    std::fprintf(stderr, "merry20: %s: cannot look at %s (%s); there is no test pad\n",
                 kScriptedPadVariable, TextForTerminal(fifo).c_str(), std::strerror(errno));
    return;
  }
  if (!S_ISFIFO(st.st_mode)) {
    std::fprintf(stderr, "merry20: %s: %s is no FIFO; there is no test pad\n", kScriptedPadVariable,
                 TextForTerminal(fifo).c_str());
    return;
  }
  // Not blocking, opened before any writer; for writing too, so that the FIFO never reads as
  // ended when a writer closes it (the loop sleeps on it, and an ended FIFO would wake it always).
  s.fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (s.fd < 0 || !IsFifo(s.fd)) {  // another file put in its place meanwhile
    std::fprintf(stderr, "merry20: %s: cannot open the FIFO %s; there is no test pad\n",
                 kScriptedPadVariable, TextForTerminal(fifo).c_str());
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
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
    // Unread, the FIFO would keep waking the loop once written to.
    close(s.fd);
    s.fd = -1;
    return;
  }
  // The triggers rest at the low end of the virtual axis.
  SDL_JoystickSetVirtualAxis(s.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(s.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

void ReadScriptedPad(ScriptedPad& s) {
  if (s.fd < 0 || s.joystick == nullptr) return;
  // A bounded read: what is left waits for the next look, and the loop goes on meanwhile.
  char buffer[kScriptedPadRead];
  const ssize_t got = read(s.fd, buffer, sizeof buffer);
  if (got > 0) {
    TakeBytes(s, std::string_view(buffer, static_cast<size_t>(got)));
  } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    LetGo(s, std::strerror(errno));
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

const ScriptedPadCalls kFifoPadCalls{StartScriptedPad, ReadScriptedPad, CloseScriptedPad};

}  // namespace merry
