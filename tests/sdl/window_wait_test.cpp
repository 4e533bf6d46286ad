// The window thread's sleep: woken by the events other threads push (not by its own), by a pad's
// news, and otherwise only when the pads are due; a pad pulled out never wakes it again.
#include "platform/sdl/window/window_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/sdl/input/window_pads.h"

namespace merry {

namespace {

class WindowWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    StartWindowWait(wait, nullptr);
    ASSERT_TRUE(wait.polls);
    ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);  // as a pad node is opened
  }
  void TearDown() override {
    StopWindowWait(wait);
    for (int& fd : pipeEnds) {
      if (fd >= 0) close(fd);
    }
    SDL_Quit();
  }
  static void Push() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }

  WindowWait wait;
  int pipeEnds[2] = {-1, -1};
};

// An hour: a sleep that ends sooner was woken.
constexpr int kLong_ms = 3600 * 1000;

TEST_F(WindowWaitTest, AnEventFromAnotherThreadWakesTheSleepAndOneOfItsOwnDoesNot) {
  std::thread other([] {
    SDL_Delay(20);
    Push();
  });
  const WindowWoken woken = SleepForWindow(wait, kLong_ms, true);
  other.join();
  EXPECT_TRUE(woken.rung);
  SDL_Event event;
  EXPECT_TRUE(SDL_PollEvent(&event));

  Push();  // the window's own thread: it is awake already
  EXPECT_FALSE(SleepForWindow(wait, 0, true).rung);
}

TEST_F(WindowWaitTest, APadsNewsWakesItOnlyWhileThePadsAreWatchedAndIsReadAway) {
  wait.nodes.push_back(PadNode{7, pipeEnds[0]});
  pipeEnds[0] = -1;
  ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
  EXPECT_FALSE(SleepForWindow(wait, 0, false).pads);  // resting: the news waits
  EXPECT_TRUE(SleepForWindow(wait, kLong_ms, true).pads);
  EXPECT_FALSE(SleepForWindow(wait, 0, true).pads);  // drained: only new news wakes it
  EXPECT_GE(wait.nodes[0].fd, 0);
}

TEST_F(WindowWaitTest, APadPulledOutWakesItOnceAndItsNodeIsClosed) {
  wait.nodes.push_back(PadNode{7, pipeEnds[0]});
  pipeEnds[0] = -1;
  close(pipeEnds[1]);
  pipeEnds[1] = -1;
  EXPECT_TRUE(SleepForWindow(wait, kLong_ms, true).pads);
  EXPECT_EQ(wait.nodes[0].fd, -1);
  EXPECT_FALSE(SleepForWindow(wait, 0, true).pads);
}

TEST_F(WindowWaitTest, OnlyPadsWithANodeOrTheScriptedFifoCountAsWatched) {
  EXPECT_TRUE(WatchPadNodes(wait, {}, -1));
  // No such pad: nothing to open, so it cannot wake the loop.
  EXPECT_FALSE(WatchPadNodes(wait, {41}, -1));
  wait.scriptFd = pipeEnds[0];
  EXPECT_TRUE(WatchPadNodes(wait, {41}, 41));
  WatchPadNodes(wait, {}, -1);
  EXPECT_TRUE(wait.nodes.empty());  // what was looked for is forgotten with its pad
}

TEST(WindowPadsWaitTest, TheLoopSleepsUntilThePadsAreDueAndPacesOnlyPadsThatCannotWakeIt) {
  struct Case {
    const char* what;
    bool started, padOpen, watched, gameRunning;
    int repeatIn_ms;  // -1: no direction repeats
    int expected;
  };
  const Case cases[] = {
      {"no joystick support", false, false, false, false, -1, -1},
      {"no pad: only to see one plugged in", true, false, true, false, -1, kPlugLook_ms - 1},
      {"a pad that wakes the loop", true, true, true, false, -1, kPlugLook_ms - 1},
      {"... during a game", true, true, true, true, -1, kPlugLook_ms - 1},
      {"a pad that cannot, in the menu", true, true, false, false, -1, kMenuPadLook_ms - 1},
      {"... during a game", true, true, false, true, -1, kGamePadLook_ms - 1},
      {"a repeat due sooner", true, true, true, false, 5, 5},
      {"a repeat due later than the pace", true, true, false, false, 400, kMenuPadLook_ms - 1},
  };
  const uint64_t now = 10000;
  for (const Case& c : cases) {
    WindowPads w;
    w.started = c.started;
    w.gameRunning = c.gameRunning;
    w.padsReadAt_ms = now - 1;  // read a millisecond ago
    if (c.padOpen) w.pads.open.push_back(OpenPad{});
    if (c.repeatIn_ms >= 0) {
      w.pads.repeatButton = PadButton::kUp;
      w.pads.nextRepeat_ms = now + static_cast<uint64_t>(c.repeatIn_ms);
    }
    EXPECT_EQ(WindowPadsWait(w, now, c.watched), c.expected) << c.what;
  }
}

}  // namespace

}  // namespace merry
