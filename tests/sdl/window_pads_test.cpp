// The window loop's pad code on SDL's virtual game controllers, with the real console and the
// launcher on a program thread of their own as in the window: the menu and the dialogs from the
// pad alone, pads plugged in, unplugged and side by side, and the Back+Start hold while a game
// runs. Each test runs in a child working in a folder of its own, where the launcher finds its
// catalogue and runs its games.
#include "platform/sdl/input/window_pads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "console/host.h"
#include "console/program.h"
#include "launcher/launcher.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/support/test_folder.h"

namespace merry {

namespace {

using test_support::CheckInFolder;
using test_support::TempDirectory;

// Completed Back+Start holds handed to the console, counted on the way.
std::atomic<int> gameEndCalls{0};
void CountedEndGame() {
  ++gameEndCalls;
  EndLaunchedGame();
}

// A 60-byte catalogue record.
std::string Record(const std::string& name, const std::string& command) {
  std::string bytes(60, ' ');
  bytes.replace(0, name.size(), name);
  bytes.replace(30, command.size(), command);
  return bytes;
}

std::string Catalogue(int games) {
  std::string bytes;
  for (int n = 1; n <= games; ++n) {
    bytes += Record("Game " + std::to_string(n), "touch ran" + std::to_string(n));
  }
  return bytes;
}

std::string FileBytes(const std::string& name) {
  std::string bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.append(buffer, got);
    std::fclose(f);
  }
  return bytes;
}

// The window's side: SDL with its pads and our own events, the pads' loop, the program's thread.
class PadWindow {
 public:
  PadWindow() {
    SetWindowPadHints();
    EXPECT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
    p.eventBase = SDL_RegisterEvents(kEventCount);
    AttachSdlPlatform(p, c);
    StartSteadyClockTimeBase(p);
    w.endGame = CountedEndGame;
    StartWindowPads(w, ".", true);
    EXPECT_TRUE(w.started);
    StartWindowWait(wait, nullptr);
  }
  ~PadWindow() {
    RequestQuit(c);
    while (program.joinable() && !ended) Pump(20);
    if (program.joinable()) program.join();
    StopSteadyClockTimeBase(p);
    for (SDL_Joystick*& pad : pads) Unplug(pad);
    StopWindowWait(wait);
    CloseWindowPads(w);
    SDL_Quit();
  }
  PadWindow(const PadWindow&) = delete;
  PadWindow& operator=(const PadWindow&) = delete;

  void Start(const std::function<void(Console&)>& main) {
    program = std::thread([this, main] {
      try {
        RunProgram(c, main);
      } catch (const RestartRequest&) {
        restarted = true;
      }
      PushSdlEvent(p, kProgramEndedEvent);
    });
  }
  // The launcher, its menu up.
  void StartLauncher() {
    Start([](Console& con) { RunLauncher(con, ""); });
    Pump(1500);
  }

  SDL_Joystick*& Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1209;  // no real pad's: SDL maps it as the game controller it says it is
    desc.product_id = static_cast<Uint16>(pads.size() + 1);
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    pads.push_back(pad);
    Pump(50);
    return pads.back();
  }
  void Unplug(SDL_Joystick*& pad) {
    if (pad == nullptr) return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }
    pad = nullptr;
  }

  void Hold(SDL_Joystick* pad, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
  }
  // A press and release, each given time for the program to answer it.
  void Press(SDL_Joystick* pad, SDL_GameControllerButton button) {
    Hold(pad, button, true);
    Pump(60);
    Hold(pad, button, false);
    Pump(120);
  }
  void Type(std::string text) {
    std::vector<TypedKey> keys{TypedKey{std::move(text)}};
    PushKeys(c, keys);
    Pump(150);
  }

  // Runs the window's loop for `ms`, as the launcher's window runs it.
  void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }
  // The same until `done` holds: false when `ms` passed first.
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    const uint64_t until = SDL_GetTicks64() + static_cast<uint64_t>(ms);
    while (!done()) {
      if (SDL_GetTicks64() >= until) return false;
      SDL_Event event;
      bool shown = false;
      if (WaitForWindowEvent(wait, w, event)) {
        do {
          if (!TakeWindowPadEvent(w, event, SDL_GetTicks64())) OwnEvent(event, shown);
        } while (SDL_PollEvent(&event));
      }
      EndWindowPadsPump(w, c, SDL_GetTicks64());
      if (shown) AnswerWindowShown(c);
    }
    return true;
  }

  Console c;
  SdlPlatform p;
  WindowPads w;
  WindowWait wait;
  std::deque<SDL_Joystick*> pads;
  std::thread program;
  std::atomic<bool> restarted{false};
  bool ended = false;
  int hides = 0;
  int shows = 0;

 private:
  void OwnEvent(const SDL_Event& event, bool& shown) {
    if (event.type < p.eventBase || event.type >= p.eventBase + kEventCount) return;
    switch (event.type - p.eventBase) {
      case kFrameEvent:
        p.presentPending = false;
        return;
      case kHideEvent:
        ++hides;
        return WindowPadsGameStarts(w);
      case kShowEvent:
        ++shows;
        shown = true;
        return WindowPadsGameEnds(w);
      case kProgramEndedEvent:
        ended = true;
        return;
      default:
        return;
    }
  }
};

class WindowPadsTest : public testing::Test {
 protected:
  void InFolder(const std::string& catalogue, const std::function<void(PadWindow&)>& checks) {
    std::filesystem::path file = dir.Here(kCatalogueFileName);
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(catalogue.data(), 1, catalogue.size(), f);
    std::fclose(f);
    CheckInFolder(dir.path(), [&] {
      gameEndCalls = 0;
      PadWindow window;
      checks(window);
    });
  }
  TempDirectory dir{"merry-pads"};
};

constexpr auto kA = SDL_CONTROLLER_BUTTON_A;
constexpr auto kB = SDL_CONTROLLER_BUTTON_B;
constexpr auto kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto kBack = SDL_CONTROLLER_BUTTON_BACK;
constexpr auto kStart = SDL_CONTROLLER_BUTTON_START;

bool Exists(const char* name) {
  return std::filesystem::exists(name);
}

TEST_F(WindowPadsTest, APadPluggedInAfterTheStartChoosesGameTwoOfFive) {
  InFolder(Catalogue(5), [](PadWindow& win) {
    win.StartLauncher();
    SDL_Joystick* pad = win.Plug();
    ASSERT_EQ(win.w.pads.open.size(), 1u);
    win.Press(pad, kA);  // "any other key": the choose dialog
    win.Press(pad, kDown);
    win.Press(pad, kDown);
    win.Press(pad, kA);  // the number
    win.Press(pad, kA);  // yes
    EXPECT_TRUE(win.PumpUntil([&] { return win.ended; }, 5000));
    EXPECT_TRUE(win.restarted);
    EXPECT_TRUE(Exists("ran2"));
    EXPECT_FALSE(Exists("ran1") || Exists("ran3"));
    EXPECT_EQ(win.hides, 1);
    EXPECT_EQ(win.shows, 1);
  });
}

TEST_F(WindowPadsTest, GameThreeIsRemovedAnsweringNoThenYes) {
  const std::string kept = Record("Game 1", "touch ran1") + Record("Game 2", "touch ran2") +
                           Record("Game 4", "touch ran4") + Record("Game 5", "touch ran5");
  InFolder(Catalogue(5), [&](PadWindow& win) {
    SDL_Joystick* pad = win.Plug();  // plugged in before the start
    win.StartLauncher();
    win.Type("t");  // the remove dialog has no pad button of its own
    for (int step = 0; step < 3; ++step) win.Press(pad, kDown);
    win.Press(pad, kA);
    win.Press(pad, kB);  // n: asked for the number again, nothing removed
    EXPECT_EQ(FileBytes(kCatalogueFileName), Catalogue(5));
    for (int step = 0; step < 3; ++step) win.Press(pad, kDown);
    win.Press(pad, kA);
    win.Press(pad, kA);  // y
    EXPECT_TRUE(win.PumpUntil([&] { return FileBytes(kCatalogueFileName) == kept; }, 3000))
        << FileBytes(kCatalogueFileName);
    EXPECT_FALSE(win.ended);
  });
}

TEST_F(WindowPadsTest, APadUnpluggedInADialogLosesNothingAndItsHeldDirectionStops) {
  InFolder(Catalogue(5), [](PadWindow& win) {
    win.StartLauncher();
    SDL_Joystick*& first = win.Plug();
    win.Press(first, kA);
    win.Press(first, kDown);
    win.Hold(first, kDown, true);  // 2, and held as it goes
    win.Pump(100);
    win.Unplug(first);
    win.Pump(1500);  // a repeat would have stepped on
    EXPECT_TRUE(win.w.pads.open.empty());
    SDL_Joystick* second = win.Plug();
    win.Press(second, kA);
    win.Press(second, kA);
    EXPECT_TRUE(win.PumpUntil([&] { return win.ended; }, 5000));
    EXPECT_TRUE(Exists("ran2"));
    EXPECT_FALSE(Exists("ran3") || Exists("ran4") || Exists("ran5"));
  });
}

TEST_F(WindowPadsTest, TwoPadsAtOnceActAsOne) {
  InFolder(Catalogue(5), [](PadWindow& win) {
    SDL_Joystick* one = win.Plug();
    SDL_Joystick* two = win.Plug();
    win.StartLauncher();
    ASSERT_EQ(win.w.pads.open.size(), 2u);
    win.Press(one, kA);
    win.Press(two, kDown);
    win.Press(one, kDown);
    win.Press(two, kA);
    win.Press(one, kA);
    EXPECT_TRUE(win.PumpUntil([&] { return win.ended; }, 5000));
    EXPECT_TRUE(Exists("ran2"));
    EXPECT_FALSE(Exists("ran1"));
  });
}

// The keys a program reads after its game, one at a time, until the window quits it.
struct KeysAfterGame {
  std::mutex lock;
  std::vector<std::string> keys;
  std::vector<std::string> Taken() {
    std::lock_guard<std::mutex> held(lock);
    return keys;
  }
};

TEST_F(WindowPadsTest, TheHoldEndsARunningGameOnceAndButtonsStillHeldCountOnlyOnceReleased) {
  InFolder("", [](PadWindow& win) {
    SDL_Joystick* pad = win.Plug();
    KeysAfterGame read;
    win.Start([&read](Console& con) {
      RunCommand(con, "sleep 300 & sleep 300");
      for (;;) {
        std::string key = WaitTypedKey(con).text;
        std::lock_guard<std::mutex> held(read.lock);
        read.keys.push_back(key);
      }
    });
    ASSERT_TRUE(win.PumpUntil([&] { return win.hides == 1; }, 3000));
    win.Hold(pad, kUp, true);  // the game is played with the pad
    win.Pump(200);
    const auto pressed = std::chrono::steady_clock::now();
    win.Hold(pad, kBack, true);
    win.Hold(pad, kStart, true);
    win.Pump(700);
    EXPECT_EQ(gameEndCalls, 0) << "0.7 s is no hold";
    ASSERT_TRUE(win.PumpUntil([&] { return win.shows == 1; }, 3000)) << "the game did not end";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 2.0) << "the game ends on SIGTERM at once";
    EXPECT_EQ(gameEndCalls, 1);
    win.Pump(1500);  // still held at the program's screen
    EXPECT_EQ(gameEndCalls, 1) << "once per hold, and never without a game";
    EXPECT_TRUE(read.Taken().empty())
        << "neither the game's presses nor the buttons held since, nor the held direction's repeat";
    win.Hold(pad, kBack, false);
    win.Hold(pad, kStart, false);
    win.Hold(pad, kUp, false);
    win.Pump(100);
    EXPECT_TRUE(read.Taken().empty());
    win.Press(pad, kA);
    EXPECT_EQ(read.Taken(), std::vector<std::string>{kKeyEnter});
    // The combination again, with no game running: only its two keys.
    win.Hold(pad, kBack, true);
    win.Pump(50);
    win.Hold(pad, kStart, true);
    win.Pump(1500);
    EXPECT_EQ(gameEndCalls, 1);
    EXPECT_EQ(read.Taken(), (std::vector<std::string>{kKeyEnter, kKeyEsc, kKeyEnter}));
  });
}

}  // namespace

}  // namespace merry
