// The window's session on SDL's dummy drivers: set up, a program run beside the loop, and torn
// down so that nothing is left of it, again and again in one process.
#include "platform/sdl/window_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "console/host.h"
#include "console/speaker.h"
#include "platform/sdl/audio/audio.h"

namespace merry {

namespace {

class WindowSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
};

struct ProgramCase {
  const char* what;
  std::function<void(Console&)> program;
  int status;
};

TEST_F(WindowSessionTest, EndsWithNothingLeftOpenAndOpensAgain) {
  const std::vector<ProgramCase> cases = {
      {"a program that ends at once", [](Console& /*c*/) {}, 0},
      {"one that sounds two tones on the clock",
       [](Console& c) {
         PlayTone(c, 440, 0.5);
         PlayTone(c, 880, 0.5);
       },
       0},
      {"one that ends through EndProgram", [](Console& c) { EndProgram(c); }, 0},
  };
  for (int round = 0; round < 2; ++round) {
    for (const ProgramCase& k : cases) {
      SCOPED_TRACE(k.what);
      Console c;
      SdlPlatform p;
      AttachSdlPlatform(p, c);
      WindowSessionOwner session =
          OpenWindowSession(p, {.handedOn = std::nullopt, .padMappingsFolder = "/nonexistent"});
      ASSERT_TRUE(session) << "SDL's dummy drivers give a window";
      ASSERT_NE(p.window, nullptr);
      ASSERT_NE(p.audio, nullptr) << "the sound is the platform's while the session lasts";
      const WindowRun run = RunWindowLoop(*session, k.program);
      EXPECT_EQ(run.status, k.status);
      EXPECT_FALSE(run.restart);
      session.reset();
      // Nothing the session opened is left: SDL is wholly quit, and the platform points at
      // nothing of the session's (the sound output was the session's own).
      EXPECT_EQ(SDL_WasInit(0), 0u);
      EXPECT_EQ(p.window, nullptr);
      EXPECT_EQ(p.audio, nullptr);
      EXPECT_EQ(p.renderer, nullptr);
      EXPECT_EQ(p.texture, nullptr);
    }
  }
}

// No window: what was set up before the failure is undone all the same.
TEST_F(WindowSessionTest, AFailedStartLeavesNothingOpen) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  Console c;
  SdlPlatform p;
  AttachSdlPlatform(p, c);
  testing::internal::CaptureStderr();
  const WindowSessionOwner session = OpenWindowSession(p, {});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(session);
  EXPECT_NE(said.find("merry20: no display"), std::string::npos) << said;
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(p.window, nullptr);
  EXPECT_EQ(p.audio, nullptr);
}

}  // namespace

}  // namespace merry
