// The window's state across a restart: its text, what is refused as damaged or not ours, where a
// handed-on state puts the window on the displays of the new run, and that taking it removes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sdl/window/window_state.h"

namespace merry {

namespace {

constexpr long kSelf = 4242;

TEST(WindowState, AWindowAndFullScreenComeBackFromTheirText) {
  const WindowState window{false, 1, -40, 25, 800, 600};
  const std::optional<WindowState> back =
      DecodeWindowState(EncodeWindowState(window, kSelf), kSelf);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->fullScreen);
  EXPECT_EQ(back->display, 1);
  EXPECT_EQ(back->x, -40);
  EXPECT_EQ(back->y, 25);
  EXPECT_EQ(back->width, 800);
  EXPECT_EQ(back->height, 600);

  const std::optional<WindowState> full =
      DecodeWindowState(EncodeWindowState({true, 2, 0, 0, 0, 0}, kSelf), kSelf);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->fullScreen);
  EXPECT_EQ(full->display, 2);
  EXPECT_EQ(full->width, 0) << "no window to go back to";

  // Full screen with the window it goes back to when full screen is left.
  const std::optional<WindowState> fullWithWindow =
      DecodeWindowState(EncodeWindowState({true, 0, 150, 120, 800, 600}, kSelf), kSelf);
  ASSERT_TRUE(fullWithWindow);
  EXPECT_TRUE(fullWithWindow->fullScreen);
  EXPECT_EQ(fullWithWindow->x, 150);
  EXPECT_EQ(fullWithWindow->width, 800);
}

TEST(WindowState, DamagedTextsAndOtherProcessesStatesAreRefused) {
  const char* const refused[] = {
      "",
      "garbage",
      "1 4242 window 0 10 20 800",              // a number missing
      "1 4242 window 0 10 20 800 600 7",        // one too many
      "1 4242 window 0 10 20 800 600 ",         // a trailing blank
      "1 4242  window 0 10 20 800 600",         // two blanks
      "1 4242 window 0 10 20 800x600",          // not the encoding
      "1 4242 window 0 10 20 +800 600",         // a plus sign
      "1 4242 window 0 10 20 0 600",            // no width
      "1 4242 window 0 10 20 -800 600",         // a negative size
      "1 4242 window 0 10 20 800 99999999999",  // beyond any screen
      "1 4242 window -1 10 20 800 600",         // no such display number
      "1 4242 window 0 1e3 20 800 600",         // not a whole decimal number
      "1 4242 fullscreen",                      // no display
      "1 4242 fullscreen 0 10",                 // a window's numbers on full screen
      "1 4242 maximised 0 10 20 800 600",       // an unknown mode
      "2 4242 window 0 10 20 800 600",          // a later encoding
      "1 4243 window 0 10 20 800 600",          // meant for another process
      "1 -4242 window 0 10 20 800 600",
      "1 4242 window 0 10 20 800 600\n",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(DecodeWindowState(text, kSelf)) << '"' << text << '"';
  }
  EXPECT_TRUE(DecodeWindowState("1 4242 window 0 10 20 800 600", kSelf));
}

// Two displays side by side, the second smaller and a little lower.
const std::vector<SDL_Rect> kTwoDisplays = {{0, 0, 1920, 1080}, {1920, 100, 1280, 1024}};

WindowPlacement Centred(bool fullScreen, int display) {
  const int centre = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return {fullScreen, centre, centre, 960, 720};
}

TEST(WindowState, AStateThatStillFitsIsPutBackAndOneThatDoesNotTakesTheUsualPlace) {
  struct Case {
    const char* what;
    std::optional<WindowState> handedOn;
    bool fullScreenFlag;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"no state, no flag", std::nullopt, false, Centred(false, 0)},
      {"no state, --fullscreen", std::nullopt, true, Centred(true, 0)},
      {"a window, flag given at the first start",
       WindowState{false, 0, 100, 50, 800, 600},
       true,
       {false, 100, 50, 800, 600}},
      {"full screen on the second display", WindowState{true, 1, 0, 0, 0, 0}, false,
       Centred(true, 1)},
      {"full screen on a display that went away", WindowState{true, 2, 0, 0, 0, 0}, false,
       Centred(true, 0)},
      {"full screen with the window it goes back to",
       WindowState{true, 1, 2000, 150, 1000, 700},
       false,
       {true, 2000, 150, 1000, 700}},
      {"full screen whose window no longer fits", WindowState{true, 1, 2000, 150, 1300, 700}, false,
       Centred(true, 1)},
      {"a window on the second display",
       WindowState{false, 1, 2000, 150, 1000, 700},
       false,
       {false, 2000, 150, 1000, 700}},
      {"a window as large as its display",
       WindowState{false, 1, 1920, 100, 1280, 1024},
       false,
       {false, 1920, 100, 1280, 1024}},
      {"a window on a display that went away", WindowState{false, 2, 10, 10, 800, 600}, false,
       Centred(false, 0)},
      {"wider than its display", WindowState{false, 1, 1920, 100, 1281, 700}, false,
       Centred(false, 0)},
      {"taller than its display", WindowState{false, 0, 0, 0, 800, 1081}, false, Centred(false, 0)},
      {"mostly off the left edge, 64 pixels on it",
       WindowState{false, 0, -736, 10, 800, 600},
       false,
       {false, -736, 10, 800, 600}},
      {"off the left edge but 63 pixels", WindowState{false, 0, -737, 10, 800, 600}, false,
       Centred(false, 0)},
      {"below the bottom", WindowState{false, 0, 10, 1050, 800, 600}, false, Centred(false, 0)},
      {"placed on the first display, named the second", WindowState{false, 1, 100, 100, 800, 600},
       false, Centred(false, 0)},
      {"far away", WindowState{false, 0, 60000, 60000, 800, 600}, false, Centred(false, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceWindow(c.handedOn, c.fullScreenFlag, kTwoDisplays), c.expected) << c.what;
  }
  EXPECT_EQ(PlaceWindow(WindowState{false, 0, 10, 10, 800, 600}, false, {}), Centred(false, 0))
      << "no display known";
}

TEST(WindowState, FullScreenKeepsTheWindowItGoesBackTo) {
  const WindowState windowed{false, 0, 150, 120, 800, 600};
  const WindowState full = WithWindowedPlace({true, 0, 0, 0, 1280, 1024}, windowed);
  EXPECT_TRUE(full.fullScreen);
  EXPECT_EQ(full.x, 150);
  EXPECT_EQ(full.height, 600);
  EXPECT_EQ(WithWindowedPlace(windowed, {}).width, 800) << "a window is its own place";

  // At the next start the full-screen window is made with that window, which Alt+Enter gives back.
  const std::optional<WindowState> handedOn = full;
  const WindowState back =
      WindowedPlaceAtStart(handedOn, PlaceWindow(handedOn, false, kTwoDisplays), kTwoDisplays);
  EXPECT_FALSE(back.fullScreen);
  EXPECT_EQ(back.x, 150);
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(WindowedPlaceAtStart(std::nullopt, {false, 150, 120, 800, 600}, kTwoDisplays).width, 0)
      << "a window has no other window to go back to";
}

// A full-screen start without a window of its own goes back to the place the window was made with,
// the middle of its display, as a window is asked to be placed: where a window started as a window
// is placed too.
TEST(WindowState, FullScreenWithoutAWindowGoesBackToTheMiddleOfItsDisplay) {
  struct Case {
    const char* what;
    std::optional<WindowState> handedOn;
    int display;
    WindowState expected;
  };
  const Case cases[] = {
      {"--fullscreen at the first start", std::nullopt, 0, {false, 0, 480, 180, 960, 720}},
      {"full screen handed on without a window",
       WindowState{true, 1, 0, 0, 0, 0},
       1,
       {false, 1, 2080, 252, 960, 720}},
      {"a handed-on window that no longer fits",
       WindowState{true, 1, 2000, 150, 1300, 700},
       1,
       {false, 1, 2080, 252, 960, 720}},
  };
  for (const Case& c : cases) {
    const WindowPlacement placement = PlaceWindow(c.handedOn, true, kTwoDisplays);
    ASSERT_EQ(placement, Centred(true, c.display)) << c.what;
    const WindowState back = WindowedPlaceAtStart(c.handedOn, placement, kTwoDisplays);
    EXPECT_FALSE(back.fullScreen) << c.what;
    EXPECT_EQ(back.display, c.expected.display) << c.what;
    EXPECT_EQ(back.x, c.expected.x) << c.what;
    EXPECT_EQ(back.y, c.expected.y) << c.what;
    EXPECT_EQ(back.width, c.expected.width) << c.what;
    EXPECT_EQ(back.height, c.expected.height) << c.what;
  }
  EXPECT_EQ(WindowedPlaceAtStart(std::nullopt, Centred(true, 2), kTwoDisplays).width, 0)
      << "a display that is not there";
}

TEST(WindowState, TakingTheStateRemovesItFromTheEnvironment) {
  const WindowState window{false, 0, 30, 40, 800, 600};
  setenv(kWindowStateVariable, EncodeWindowState(window, static_cast<long>(getpid())).c_str(), 1);
  const std::optional<WindowState> taken = TakeHandedOnWindowState();
  EXPECT_EQ(std::getenv(kWindowStateVariable), nullptr);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->x, 30);
  EXPECT_FALSE(TakeHandedOnWindowState()) << "taken once only";

  // A value that is not this process's is removed as well: a game must not inherit it.
  setenv(kWindowStateVariable, "1 1 window 0 30 40 800 600", 1);
  EXPECT_FALSE(TakeHandedOnWindowState());
  EXPECT_EQ(std::getenv(kWindowStateVariable), nullptr);
}

TEST(WindowState, HandingOnPutsThisProcessesStateIntoTheEnvironment) {
  HandOnWindowState({true, 1, 0, 0, 0, 0});
  const std::optional<WindowState> taken = TakeHandedOnWindowState();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->fullScreen);
  EXPECT_EQ(taken->display, 1);
}

}  // namespace

}  // namespace merry
