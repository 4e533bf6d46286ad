// The window surface's pixels put by our own connection show in the window exactly what SDL's
// window surface shows for the same frames: two windows side by side, one presenting each way,
// read back from the X server after every frame, through rounds of resizing, hiding and showing.
// Run in an X server of the test's own (test_window_put.sh).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "console/frame.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"
#include "platform/sdl/present/presenter.h"
#include "platform/sdl/present/shm_put.h"
#include "platform/sdl/window/display_connection.h"
#include "platform/sdl/window/window_state.h"
#include "tests/support/headless_frames.h"
#include "tests/support/test_folder.h"
#include "tests/window_put/window_grab.h"

namespace merry {

namespace {

using test_support::FramesOf;
using test_support::HeadlessRun;

// One window and the state of its presenter.
struct Side {
  SDL_Window* window = nullptr;
  SurfacePresenter s;
};

void OpenSide(Side& side, int x, bool ownPut) {
  side.window = SDL_CreateWindow("window put", x, 0, 640, 480, SDL_WINDOW_SHOWN);
  ASSERT_NE(side.window, nullptr) << SDL_GetError();
  if (ownPut) {
    side.s.shm = OpenShmPut(side.window);
    ASSERT_NE(side.s.shm, nullptr);
  }
}

void CloseSide(Side& side) {
  CloseShmPut(side.s.shm);
  side.s.shm = nullptr;
  if (side.window != nullptr) SDL_DestroyWindow(side.window);
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
}

void Present(Side& side, const Frame& frame, bool everything) {
  PresentOnSurface(side.window, side.s, frame, everything);
  if (side.s.shm != nullptr) FinishPuts(*side.s.shm);
}

// The first pixel, as "x,y", where the two windows differ; empty when none does.
std::string FirstDifference(Side& own, Side& sdl, int width, int height, bool& lit) {
  const std::vector<uint32_t> a = GrabWindow(own.window, width, height);
  const std::vector<uint32_t> b = GrabWindow(sdl.window, width, height);
  if (a.empty() || b.empty()) return "no picture";
  lit = false;
  for (size_t k = 0; k < a.size(); ++k) {
    lit = lit || a[k] != 0;
    if (a[k] != b[k]) {
      return std::to_string(k % static_cast<size_t>(width)) + "," +
             std::to_string(k / static_cast<size_t>(width)) + " (" + std::to_string(a[k]) +
             " against " + std::to_string(b[k]) + ")";
    }
  }
  return "";
}

void Resize(Side& side, int width, int height) {
  SDL_SetWindowSize(side.window, width, height);
  for (int tries = 0; tries < 200; ++tries) {
    PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(side.window, &w, &h);
    if (w == width && h == height) return;
    SDL_Delay(5);
  }
  ADD_FAILURE() << "the window never took the size " << width << "x" << height;
}

void CompareRounds() {
  // The menu (its border and words turn), the background that turns the most of the window, and
  // dialogs (their pixels change).
  const std::vector<std::vector<Frame>> runs = {
      FramesOf({"", "", 1.0}),
      FramesOf({"10", "", 1.0}),
      FramesOf({"", "<wait:0.3>AMy game<wait:0.3><Esc><wait:0.3>T1<Esc><wait:0.3>", 2.0}),
  };
  for (const auto& frames : runs) ASSERT_GT(frames.size(), 10u);
  ASSERT_TRUE(StartVideo());
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // SDL's surface as the launcher has it
  Side own, sdl;
  OpenSide(own, 0, true);
  OpenSide(sdl, 640, false);
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {613, 461}, {400, 300}, {640, 200}, {321, 479}};
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds && !::testing::Test::HasFailure(); ++round) {
    const auto& size = sizes[static_cast<size_t>(round) % std::size(sizes)];
    const auto& frames = runs[static_cast<size_t>(round) % runs.size()];
    Resize(own, size.width, size.height);
    Resize(sdl, size.width, size.height);
    size_t lit = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      Present(own, frames[i], i == 0);
      Present(sdl, frames[i], i == 0);
      bool shown = false;
      const std::string at = FirstDifference(own, sdl, size.width, size.height, shown);
      ASSERT_EQ(at, "") << "round " << round << ", frame " << i << " at " << size.width << "x"
                        << size.height;
      if (shown) ++lit;
    }
    EXPECT_GT(lit, frames.size() / 2) << "the windows show a picture, round " << round;
    // Hidden as for a game (a frame put meanwhile goes nowhere), then shown again: the window's
    // pixels are gone, and everything is drawn again, as on the window's events.
    HideWindowForGame(own.window);
    HideWindowForGame(sdl.window);
    PumpEvents();
    Present(own, frames.back(), false);
    SDL_ShowWindow(own.window);
    SDL_ShowWindow(sdl.window);
    PumpEvents();
    Present(own, frames.front(), true);
    Present(sdl, frames.front(), true);
    bool shown = false;
    ASSERT_EQ(FirstDifference(own, sdl, size.width, size.height, shown), "")
        << "shown again, round " << round;
    EXPECT_TRUE(shown);
  }
  CloseSide(own);
  CloseSide(sdl);
  SDL_Quit();
}

class WindowPutTest : public ::testing::Test {
 protected:
  test_support::TempDirectory folder{"window-put"};
};

TEST_F(WindowPutTest, TheOwnPutShowsWhatSdlsWindowSurfaceShows) {
  test_support::CheckInFolder(folder.path(), CompareRounds);
}

// A window destroyed while its frame is on the way (the window manager's frame of a window being
// hidden, a window closed): the X server refuses the put and sends no note of it done. Neither
// the wait for the put nor the refusal may end the program.
TEST_F(WindowPutTest, APutToAWindowDestroyedMeanwhileEndsNothing) {
  const test_support::ChildRun run = test_support::RunInFolder(folder.path(), [] {
    const std::vector<Frame> frames = FramesOf({"", "", 0.5});
    if (frames.empty() || !StartVideo()) return 2;
    SDL_Window* window = SDL_CreateWindow("window put", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
    SurfacePresenter s;
    s.shm = window != nullptr ? OpenShmPut(window) : nullptr;
    if (s.shm == nullptr) return 3;
    PresentOnSurface(window, s, frames.front(), true);
    SDL_DestroyWindow(window);
    PumpEvents();
    bool fresh = false;
    SDL_Surface* surface = ShmPutSurface(*s.shm, 640, 480, fresh);
    if (surface == nullptr || fresh) return 4;
    std::vector<SDL_Rect> bands = {{0, 0, 640, 10}, {0, 100, 640, 20}};
    PutOnWindow(*s.shm, bands, false);
    FinishPuts(*s.shm);
    PutOnWindow(*s.shm, bands, true);
    CloseShmPut(s.shm);
    SDL_Quit();
    return 0;
  });
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("the display refused a request"), std::string::npos) << run.errors;
}

// On a display of 16-bit pixels the own put cannot share them: it says why, and SDL's window
// surface shows the frames.
TEST_F(WindowPutTest, Depth16FallsBackToSdlsWindowSurface) {
  const test_support::ChildRun run = test_support::RunInFolder(folder.path(), [] {
    const std::vector<Frame> frames = FramesOf({"", "", 0.5});
    if (frames.empty() || !StartVideo()) return 2;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("window put", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
    if (window == nullptr) return 3;
    SurfacePresenter s;
    s.shm = OpenShmPut(window);
    if (s.shm != nullptr) return 4;
    for (const Frame& frame : frames) PresentOnSurface(window, s, frame, false);
    const std::vector<uint32_t> pixels = GrabWindow(window, 640, 480);
    bool lit = false;
    for (uint32_t pixel : pixels) lit = lit || (pixel & 0xFFFFu) != 0;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return lit ? 0 : 5;
  });
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("merry20: the window's pixels go through SDL's window surface: the "
                            "window's visual is not one of 24-bit colour"),
            std::string::npos)
      << run.errors;
}

}  // namespace

}  // namespace merry
