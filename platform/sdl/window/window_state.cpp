// The window's presentation across a restart: its text in the environment, the check against the
// displays of the new run, and capturing and handing it on around the re-execution; and asking the
// window manager for the window's place as an ordinary move.
#include "platform/sdl/window/window_state.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace merry {

namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;
// A window is put back only where this much of it lies on its display in both directions: enough
// to see it and to take it by its frame.
constexpr int kLeastVisible = 64;
constexpr int kLargestCoordinate = 1 << 16;

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A whole decimal number within [lowest, highest]; nothing else (no blanks, no plus sign).
std::optional<long> Number(std::string_view word, long lowest, long highest) {
  long value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc{} || stop != end) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

WindowPlacement DefaultPlacement(bool fullScreen, int display) {
  return {fullScreen, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
          static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), kDefaultWidth, kDefaultHeight};
}

}  // namespace

std::string EncodeWindowState(const WindowState& s, long processId) {
  char text[128];
  const char* mode = s.fullScreen ? "fullscreen" : "window";
  if (s.fullScreen && s.width <= 0) {
    std::snprintf(text, sizeof text, "1 %ld %s %d", processId, mode, s.display);
  } else {
    std::snprintf(text, sizeof text, "1 %ld %s %d %d %d %d %d", processId, mode, s.display, s.x,
                  s.y, s.width, s.height);
  }
  return text;
}

std::optional<WindowState> DecodeWindowState(std::string_view text, long processId) {
  const std::vector<std::string_view> words = Words(text);
  if (words.size() < 4 || words[0] != "1") return std::nullopt;
  if (Number(words[1], 1, 1L << 30) != processId) return std::nullopt;
  const std::optional<long> display = Number(words[3], 0, 255);
  if (!display) return std::nullopt;
  WindowState s;
  s.display = static_cast<int>(*display);
  s.fullScreen = words[2] == "fullscreen";
  if (s.fullScreen && words.size() == 4) return s;
  if ((!s.fullScreen && words[2] != "window") || words.size() != 8) return std::nullopt;
  const std::optional<long> x = Number(words[4], -kLargestCoordinate, kLargestCoordinate);
  const std::optional<long> y = Number(words[5], -kLargestCoordinate, kLargestCoordinate);
  const std::optional<long> width = Number(words[6], 1, kLargestCoordinate);
  const std::optional<long> height = Number(words[7], 1, kLargestCoordinate);
  if (!x || !y || !width || !height) return std::nullopt;
  s.x = static_cast<int>(*x);
  s.y = static_cast<int>(*y);
  s.width = static_cast<int>(*width);
  s.height = static_cast<int>(*height);
  return s;
}

bool WindowStateFits(const WindowState& s, const std::vector<SDL_Rect>& displays) {
  if (static_cast<size_t>(s.display) >= displays.size()) return false;
  if (s.fullScreen) return true;
  const SDL_Rect& bounds = displays[static_cast<size_t>(s.display)];
  if (s.width > bounds.w || s.height > bounds.h) return false;
  const int overlapWidth = std::min(s.x + s.width, bounds.x + bounds.w) - std::max(s.x, bounds.x);
  const int overlapHeight = std::min(s.y + s.height, bounds.y + bounds.h) - std::max(s.y, bounds.y);
  return overlapWidth >= std::min(kLeastVisible, s.width) &&
         overlapHeight >= std::min(kLeastVisible, s.height);
}

WindowPlacement PlaceWindow(const std::optional<WindowState>& handedOn, bool fullScreenFlag,
                            const std::vector<SDL_Rect>& displays) {
  if (!handedOn) return DefaultPlacement(fullScreenFlag, 0);
  const WindowState& s = *handedOn;
  // A state that no longer fits keeps only its mode: full screen on the primary display, or a
  // window of the usual size in the middle of it.
  if (!WindowStateFits(s, displays)) return DefaultPlacement(s.fullScreen, 0);
  if (s.fullScreen) {
    // Made full screen with the window it had before, so that leaving full screen goes back there.
    WindowState windowed = s;
    windowed.fullScreen = false;
    if (s.width <= 0 || !WindowStateFits(windowed, displays))
      return DefaultPlacement(true, s.display);
    return {true, s.x, s.y, s.width, s.height};
  }
  return {false, s.x, s.y, s.width, s.height};
}

WindowState WithWindowedPlace(WindowState now, const WindowState& windowed) {
  if (!now.fullScreen) return now;
  now.x = windowed.x;
  now.y = windowed.y;
  now.width = windowed.width;
  now.height = windowed.height;
  return now;
}

WindowState WindowedPlaceAtStart(const std::optional<WindowState>& handedOn,
                                 const WindowPlacement& placement,
                                 const std::vector<SDL_Rect>& displays) {
  if (!placement.fullScreen) return {};
  if (handedOn && handedOn->width > 0) {
    const WindowPlacement used{true, handedOn->x, handedOn->y, handedOn->width, handedOn->height};
    if (placement == used) {
      WindowState windowed = *handedOn;
      windowed.fullScreen = false;
      return windowed;
    }
  }
  if (!SDL_WINDOWPOS_ISCENTERED(placement.x) || !SDL_WINDOWPOS_ISCENTERED(placement.y)) return {};
  // The display is the low bits of SDL's centred position; SDL centres by these bounds.
  const int display = placement.x & 0xFFFF;
  if (static_cast<size_t>(display) >= displays.size()) return {};
  const SDL_Rect& bounds = displays[static_cast<size_t>(display)];
  return {false,
          display,
          bounds.x + (bounds.w - placement.width) / 2,
          bounds.y + (bounds.h - placement.height) / 2,
          placement.width,
          placement.height};
}

std::optional<WindowState> TakeHandedOnWindowState() {
  const char* value = std::getenv(kWindowStateVariable);
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  unsetenv(kWindowStateVariable);
  std::optional<WindowState> state = DecodeWindowState(text, static_cast<long>(getpid()));
  if (!state) {
    std::fprintf(
        stderr,
        "merry20: %s is damaged or not meant for this launcher; the window opens as usual\n",
        kWindowStateVariable);
  }
  return state;
}

std::vector<SDL_Rect> DisplayBounds() {
  std::vector<SDL_Rect> displays;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) break;  // the later ones count as gone
    displays.push_back(bounds);
  }
  return displays;
}

WindowPlacement StartPlacement(const std::optional<WindowState>& handedOn, bool fullScreenFlag,
                               const std::vector<SDL_Rect>& displays) {
  if (handedOn && !WindowStateFits(*handedOn, displays)) {
    std::fprintf(stderr,
                 "merry20: the window's last place does not fit the screen now; it opens "
                 "as usual\n");
  }
  return PlaceWindow(handedOn, fullScreenFlag, displays);
}

WindowState CaptureWindowState(SDL_Window* window) {
  WindowState s;
  s.fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  s.display = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_GetWindowPosition(window, &s.x, &s.y);
  SDL_GetWindowSize(window, &s.width, &s.height);
  // On X11 the position asked for at creation is where the window manager puts the frame, while
  // the position reported is the inside's: asking for the frame's place brings the window back
  // exactly where it was instead of one title bar lower each time.
  const char* driver = SDL_GetCurrentVideoDriver();
  int top = 0, left = 0;
  if (driver != nullptr && std::strcmp(driver, "x11") == 0 &&
      SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
    s.x -= left;
    s.y -= top;
  }
  return s;
}

void HandOnWindowState(const WindowState& state) {
  setenv(kWindowStateVariable, EncodeWindowState(state, static_cast<long>(getpid())).c_str(), 1);
}

void BringWindowToFront(SDL_Window* window) {
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
}

// SDL leaves full screen by asking for the window's old place while the window is still full
// screen, and the window manager lets a full-screen window have any place: icewm, for one, then
// gives the window back a frame that reaches over its panel, where it puts no window it maps. The
// window made at that place after a game would come back moved up to clear the panel. The same
// request, made once the window manager has handled the change (it takes its requests in order),
// meets the rules it keeps for every move, which are those it keeps for a new window.
#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The two calls of the X library SDL has loaded already.
struct Xlib {
  void* library = nullptr;
  using MoveWindow = int (*)(::Display*, ::Window, int, int);
  using Flush = int (*)(::Display*);
  MoveWindow moveWindow = nullptr;
  Flush flush = nullptr;
};

bool LoadXlib(Xlib& x) {
  x.library = SDL_LoadObject("libX11.so.6");
  if (x.library == nullptr) return false;
  x.moveWindow = reinterpret_cast<Xlib::MoveWindow>(SDL_LoadFunction(x.library, "XMoveWindow"));
  x.flush = reinterpret_cast<Xlib::Flush>(SDL_LoadFunction(x.library, "XFlush"));
  if (x.moveWindow != nullptr && x.flush != nullptr) return true;
  SDL_UnloadObject(x.library);
  return false;
}

}  // namespace

void AskForWindowedPlace(SDL_Window* window, const WindowState& windowed) {
  if (windowed.width <= 0) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Xlib x;
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !LoadXlib(x)) {
    return;
  }
  // A move of the window itself is a request to the window manager, which takes the position as
  // the frame's (the window's gravity is the north-west one): the frame's place is what the state
  // holds. SDL learns the place the window gets from the window manager's answer.
  x.moveWindow(info.info.x11.display, info.info.x11.window, windowed.x, windowed.y);
  x.flush(info.info.x11.display);
  SDL_UnloadObject(x.library);
}

#else

void AskForWindowedPlace(SDL_Window* window, const WindowState& windowed) {
  (void)window;
  (void)windowed;
}

#endif

}  // namespace merry
