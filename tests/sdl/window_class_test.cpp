// The window's class given to SDL through its variables: set only where the user set none, and
// taken back out afterwards so that the games started later keep their own class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl/window/window_class.h"

namespace merry {

namespace {

constexpr const char* kX11 = "SDL_VIDEO_X11_WMCLASS";
constexpr const char* kWayland = "SDL_VIDEO_WAYLAND_WMCLASS";

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SetOrClear(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Puts the test process's own variables back, whatever a case left.
class WindowClass : public testing::Test {
 protected:
  void TearDown() override {
    SetOrClear(kX11, x11_);
    SetOrClear(kWayland, wayland_);
  }

 private:
  std::optional<std::string> x11_ = Variable(kX11);
  std::optional<std::string> wayland_ = Variable(kWayland);
};

struct Case {
  const char* what;
  std::optional<std::string> userX11;
  std::optional<std::string> userWayland;
  std::optional<std::string> seenX11;  // while SDL starts
  std::optional<std::string> seenWayland;
};

TEST_F(WindowClass, NamedOnlyWhereTheUserNamedNoneAndTakenBackAfterwards) {
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, "merry20", "merry20"},
      {"the user's X11 class", "mine", std::nullopt, "mine", std::nullopt},
      {"the user's Wayland app id", std::nullopt, "mine", std::nullopt, "mine"},
      {"both the user's", "x", "w", "x", "w"},
      {"an empty class is still the user's", "", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOrClear(kX11, c.userX11);
    SetOrClear(kWayland, c.userWayland);
    const WindowClassNaming naming = NameWindowClass();
    EXPECT_EQ(Variable(kX11), c.seenX11);
    EXPECT_EQ(Variable(kWayland), c.seenWayland);
    ForgetWindowClass(naming);
    EXPECT_EQ(Variable(kX11), c.userX11) << "the games see the user's own, or none";
    EXPECT_EQ(Variable(kWayland), c.userWayland);
  }
}

}  // namespace

}  // namespace merry
