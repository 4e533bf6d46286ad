// The test-only pad's FIFO against what it must survive: something that is no FIFO, lines too
// long, an endless line, nonsense. The launcher goes on in every case, with a line that says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/input/window_pads_script.h"
#include "tests/support/test_folder.h"

namespace merry {

namespace {

using test_support::TempDirectory;

class ScriptedPadTest : public testing::Test {
 protected:
  void SetUp() override {
    SetWindowPadHints();
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    CloseScriptedPad(pad);
    unsetenv(kScriptedPadVariable);
    SDL_Quit();
  }

  // Starts the pad on `named`, with its standard error in `said`.
  void Start(const std::string& named) {
    setenv(kScriptedPadVariable, named.c_str(), 1);
    testing::internal::CaptureStderr();
    StartScriptedPad(pad);
    said = testing::internal::GetCapturedStderr();
  }

  ScriptedPad pad;
  std::string said;
  TempDirectory dir{"merry-pad"};
};

TEST_F(ScriptedPadTest, WhatIsNoFifoGivesNoPadAndALine) {
  const std::string file = (dir.path() / "file").string();
  close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  struct Case {
    std::string named;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"/dev/zero", "/dev/zero is no FIFO; there is no test pad"},
      {file, file + " is no FIFO; there is no test pad"},
      {dir.path().string(), " is no FIFO; there is no test pad"},
      {file + "/none", "cannot look at " + file + "/none"},
  };
  for (const Case& k : cases) {
    Start(k.named);
    ASSERT_LT(pad.fd, 0) << k.named;  // reading /dev/zero would never end
    EXPECT_EQ(pad.joystick, nullptr) << k.named;
    EXPECT_NE(said.find(k.line), std::string::npos) << said;
    ReadScriptedPad(pad);
    CloseScriptedPad(pad);
  }
}

// What the FIFO gives, read as the window's loop reads it, look after look.
struct FifoCase {
  const char* what;
  std::string given;
  bool buttonA;                   // "press a" took effect
  std::vector<std::string> said;  // lines on standard error, in part
  bool letGo;                     // the FIFO is read no more
  bool endless = false;           // `given` is written again before each look
};

TEST_F(ScriptedPadTest, TheFifoIsReadInBoundedPiecesAndNonsenseIsLetGo) {
  const std::string fifo = (dir.path() / "pad").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string nonsense;
  for (int n = 0; n < kScriptedPadNonsense; ++n) nonsense += "\x1b]0;OWNED\x07\n";
  const std::vector<FifoCase> cases = {
      {"a long line, then a pad line",
       std::string(1000, 'x') + "\npress a\n",
       true,
       {"a line longer than 80 bytes is dropped\n"},
       false},
      {"the longest line taken",
       "press a" + std::string(kScriptedPadLine - 7, ' ') + "\n",
       true,
       {},
       false},
      {"an endless line of zero bytes",
       std::string(kScriptedPadRead, '\0'),
       false,
       {"a line longer than 80 bytes is dropped\n", "the test pad is read no more"},
       true,
       true},
      {"nonsense, shown escaped",
       nonsense + "press a\n",
       false,
       {"not a pad line: \\x1b]0;OWNED\\x07\n", "the test pad is read no more"},
       true},
  };
  for (const FifoCase& k : cases) {
    Start(fifo);
    ASSERT_GE(pad.fd, 0) << said;
    ASSERT_NE(pad.joystick, nullptr) << said;
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, k.given.data(), k.given.size()), static_cast<ssize_t>(k.given.size()));
    testing::internal::CaptureStderr();
    size_t longestHeld = 0;
    for (int look = 0; look < 100 && pad.fd >= 0; ++look) {
      ReadScriptedPad(pad);
      longestHeld = std::max(longestHeld, pad.partLine.size());
      if (k.endless && pad.fd >= 0) {  // no reader left: a write would raise SIGPIPE
        EXPECT_GT(write(writer, k.given.data(), k.given.size()), 0) << k.what;
      }
    }
    close(writer);
    said = testing::internal::GetCapturedStderr();
    SDL_JoystickUpdate();
    EXPECT_EQ(SDL_JoystickGetButton(pad.joystick, SDL_CONTROLLER_BUTTON_A) == 1, k.buttonA)
        << k.what;
    EXPECT_LE(longestHeld, kScriptedPadLine) << k.what;
    for (const std::string& line : k.said) {
      EXPECT_NE(said.find(line), std::string::npos) << k.what << ": " << said;
    }
    if (k.said.empty()) {
      EXPECT_EQ(said, "") << k.what;
    }
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << k.what;
    EXPECT_EQ(pad.fd < 0, k.letGo) << k.what;
    CloseScriptedPad(pad);
  }
}

// The window's pads plug the scripted pad in only when the program hands them its calls: the
// installed program hands none, and then a FIFO named by the variable is neither opened nor told.
TEST_F(ScriptedPadTest, TheWindowsPadsHaveTheScriptedPadOnlyWhenGivenItsCalls) {
  const std::string fifo = (dir.path() / "pad").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv(kScriptedPadVariable, fifo.c_str(), 1);
  for (const ScriptedPadCalls* calls :
       {static_cast<const ScriptedPadCalls*>(nullptr), &kFifoPadCalls}) {
    SCOPED_TRACE(calls == nullptr ? "without the calls" : "with the calls");
    WindowPads w;
    w.scriptedCalls = calls;
    testing::internal::CaptureStderr();
    StartWindowPads(w, dir.path().string(), true);
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(w.started);
    const int plugged = SDL_NumJoysticks();
    EXPECT_EQ(w.scripted.fd >= 0, calls != nullptr);
    EXPECT_EQ(plugged, calls != nullptr ? 1 : 0);
    EXPECT_EQ(told.find(kScriptedPadVariable), std::string::npos) << told;
    ReadWindowPads(w);
    CloseWindowPads(w);
    EXPECT_EQ(w.scripted.fd, -1);
    EXPECT_EQ(SDL_NumJoysticks(), 0);
  }
}

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Whether the program's bytes hold `text` (memmem: the programs are tens of megabytes).
bool Holds(const std::string& bytes, const char* text) {
  return memmem(bytes.data(), bytes.size(), text, std::strlen(text)) != nullptr;
}

// Nothing of the scripted pad is built into the installed program: not even the variable's name,
// which the test program, built from the same main, holds.
TEST(InstalledProgram, HoldsNoScriptedPad) {
  const std::string installed = FileBytes(MERRY_BINARY);
  const std::string withPad = FileBytes(MERRY_TEST_PAD_BINARY);
  ASSERT_FALSE(installed.empty()) << MERRY_BINARY;
  ASSERT_FALSE(withPad.empty()) << MERRY_TEST_PAD_BINARY;
  EXPECT_FALSE(Holds(installed, kScriptedPadVariable));
  EXPECT_TRUE(Holds(withPad, kScriptedPadVariable));
}

}  // namespace

}  // namespace merry
