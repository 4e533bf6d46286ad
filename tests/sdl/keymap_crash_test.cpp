// Which SDL and video driver the launcher warns of the Wayland keymap crash on: the Wayland driver
// of an SDL 2 before 2.30.1 only.
#include <gtest/gtest.h>

#include "platform/sdl/window/keymap_crash.h"

namespace merry {

namespace {

struct Case {
  SDL_version version;
  const char* driver;
  bool warned;
};

TEST(KeymapCrash, OnlyTheWaylandDriverOfAnOlderSdlIsWarnedOf) {
  const Case cases[] = {
      {{2, 26, 5}, "wayland", true},  // Debian 12's SDL, where the crash was seen
      {{2, 26, 0}, "wayland", true},
      {{2, 28, 5}, "wayland", true},
      {{2, 30, 0}, "wayland", true},
      {{2, 30, 1}, "wayland", false},  // the first with the mended keymap handling
      {{2, 30, 12}, "wayland", false},
      {{2, 32, 0}, "wayland", false},  // also what SDL 3's compatibility library reports
      {{3, 0, 0}, "wayland", false},
      {{2, 26, 5}, "x11", false},  // XWayland and X servers take the keymap themselves
      {{2, 26, 5}, "offscreen", false},
      {{2, 26, 5}, "Wayland", false},  // SDL's names are lower case; no other is the driver
      {{2, 26, 5}, "waylandx", false},
      {{2, 26, 5}, "", false},
      {{2, 26, 5}, nullptr, false},  // no video driver started
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeymapCrashPossible(c.version, c.driver), c.warned)
        << int{c.version.major} << "." << int{c.version.minor} << "." << int{c.version.patch}
        << " on " << (c.driver != nullptr ? c.driver : "no driver");
  }
}

}  // namespace

}  // namespace merry
