#include "platform/sdl/window/keymap_crash.h"

#include <cstdio>
#include <cstring>

namespace merry {

namespace {

// The first SDL 2 release with the later mending of its Wayland keymap handling: a new keymap
// replaces the old one and its state, and no keyboard event reaches libxkbcommon without a state.
constexpr SDL_version kFixed{2, 30, 1};

bool Before(const SDL_version& a, const SDL_version& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  return a.patch < b.patch;
}

}  // namespace

bool KeymapCrashPossible(const SDL_version& version, const char* driver) {
  return driver != nullptr && std::strcmp(driver, "wayland") == 0 && Before(version, kFixed);
}

void WarnOfKeymapCrash() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  if (!KeymapCrashPossible(linked, SDL_GetCurrentVideoDriver())) return;
  std::fprintf(stderr,
               "merry20: SDL %d.%d.%d's Wayland driver can crash when keys come from a new keymap "
               "(virtual or on-screen keyboards, layout switches); SDL %d.%d.%d or later, or the "
               "default X path (without SDL_VIDEODRIVER=wayland), does not\n",
               linked.major, linked.minor, linked.patch, kFixed.major, kFixed.minor, kFixed.patch);
}

}  // namespace merry
