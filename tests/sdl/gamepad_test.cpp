// Gamepads on SDL's virtual joysticks: the real game controller mapping, plugging in and out,
// the key texts of the buttons, the stick's dead zone, the arrows' repeat on a driven clock,
// and the Back+Start hold.
#include "platform/sdl/input/gamepad.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace merry {

namespace {

// The mapping SDL gives a virtual game controller of 21 buttons and 6 axes, for joysticks that
// get theirs from a file or the environment.
constexpr const char* kMapping =
    "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,"
    "rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,"
    "righty:a3,lefttrigger:a4,righttrigger:a5,";

// Joysticks SDL knows nothing of; mappings name them by vendor and product (SDL does not match a
// mapping to a virtual joystick without them).
constexpr Uint16 kVendor = 0x1209;

struct VirtualPad {
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID instance = -1;
};

class GamepadTest : public testing::Test {
 protected:
  void SetUp() override {
    SetPadHints();
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    for (VirtualPad& pad : attached) Unplug(pad);
    if (started) ClosePads(pads);
    SDL_Quit();
  }

  void Start(const std::string& folder = "/nonexistent") {
    ASSERT_TRUE(StartPads(pads, folder));
    started = true;
  }

  VirtualPad& Plug(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                   const char* name = "Test pad", Uint16 vendor = 0, Uint16 product = 0) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    desc.vendor_id = vendor;
    desc.product_id = product;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    VirtualPad pad;
    pad.joystick = SDL_JoystickOpen(index);
    pad.instance = SDL_JoystickInstanceID(pad.joystick);
    // Triggers rest at the low end of the virtual axis.
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    attached.push_back(pad);
    return attached.back();
  }

  void Unplug(VirtualPad& pad) {
    if (pad.joystick == nullptr) return;
    SDL_JoystickClose(pad.joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == pad.instance) SDL_JoystickDetachVirtual(i);
    }
    pad.joystick = nullptr;
  }

  // Takes every pending SDL event at `now`, then the tick, as the window's thread does.
  void Pump(uint64_t now) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandlePadEvent(pads, event, now);
    TickPads(pads, now);
  }

  void Button(const VirtualPad& pad, SDL_GameControllerButton button, bool down, uint64_t now) {
    SDL_JoystickSetVirtualButton(pad.joystick, button, down ? 1 : 0);
    Pump(now);
  }
  void Axis(const VirtualPad& pad, SDL_GameControllerAxis axis, int value, uint64_t now) {
    SDL_JoystickSetVirtualAxis(pad.joystick, axis, static_cast<Sint16>(value));
    Pump(now);
  }

  std::vector<PadKey> Take() {
    std::vector<PadKey> keys = std::move(pads.ready);
    pads.ready.clear();
    return keys;
  }
  std::vector<std::string> TakeTexts() {
    std::vector<std::string> texts;
    for (const PadKey& key : Take()) texts.push_back(key.text);
    return texts;
  }

  Pads pads;
  bool started = false;
  std::deque<VirtualPad> attached;  // references stay valid as pads are added
};

std::string GuidOf(const VirtualPad& pad) {
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad.joystick), guid, sizeof guid);
  return guid;
}

using Texts = std::vector<std::string>;

struct ButtonCase {
  SDL_GameControllerButton button;
  std::string text;
  PadButton padButton;
};

TEST_F(GamepadTest, EachButtonGivesItsKeyTextOncePerPress) {
  Start();
  VirtualPad& pad = Plug();  // plugged after the start
  Pump(0);
  ASSERT_EQ(pads.open.size(), 1u);
  const ButtonCase cases[] = {
      {SDL_CONTROLLER_BUTTON_A, kKeyEnter, PadButton::kA},
      {SDL_CONTROLLER_BUTTON_B, kKeyEsc, PadButton::kB},
      {SDL_CONTROLLER_BUTTON_START, kKeyEnter, PadButton::kStart},
      {SDL_CONTROLLER_BUTTON_BACK, kKeyEsc, PadButton::kBack},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kKeyUp, PadButton::kUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown, PadButton::kDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft, PadButton::kLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kKeyRight, PadButton::kRight},
      {SDL_CONTROLLER_BUTTON_X, "", PadButton::kX},
      {SDL_CONTROLLER_BUTTON_Y, "", PadButton::kY},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "", PadButton::kLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "", PadButton::kRightStick},
  };
  uint64_t now = 10;
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    Button(pad, c.button, true, now);
    Button(pad, c.button, false, now + 50);
    now += 1000;
    const std::vector<PadKey> keys = Take();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, c.text);
    EXPECT_EQ(keys[0].button, c.padButton);
    EXPECT_FALSE(keys[0].repeat);
  }
  // A trigger pulled past half way is a button without a key text.
  Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 10000, now);  // about 65% of the trigger
  const std::vector<PadKey> keys = Take();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].button, PadButton::kRightTrigger);
  EXPECT_EQ(keys[0].text, "");
}

TEST_F(GamepadTest, PadPluggedBeforeTheStartIsOpened) {
  VirtualPad& pad = Plug();
  Start();
  Pump(0);  // the device events of the start do not open it twice
  ASSERT_EQ(pads.open.size(), 1u);
  Button(pad, SDL_CONTROLLER_BUTTON_A, true, 10);
  EXPECT_EQ(TakeTexts(), Texts{kKeyEnter});
}

struct StickStep {
  int value;
  std::string key;  // what this step gives; empty: nothing
};

TEST_F(GamepadTest, StickPressesBeyondHalfAndReleasesBelowThirtyPercent) {
  Start();
  VirtualPad& pad = Plug();
  Pump(0);
  const StickStep steps[] = {
      {0, ""},
      {-16000, ""},        // inside the dead zone
      {-16384, kKeyLeft},  // half way: pressed
      {-10000, ""},        // still held above 30%
      {-16384, ""},        // no new press while held
      {-9000, ""},         // released below 30%
      {-15000, ""},        // not pressed again below half
      {-20000, kKeyLeft},  // pressed again
      {20000, kKeyRight},  // straight across: the other direction
      {12000, ""},
      {-12000, ""},  // released on the way back, nothing on the other side
      {32767, kKeyRight},
      {-32768, kKeyLeft},
  };
  uint64_t now = 0;
  for (const StickStep& step : steps) {
    SCOPED_TRACE(step.value);
    Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, step.value, now += 10);
    EXPECT_EQ(TakeTexts(), step.key.empty() ? Texts{} : Texts{step.key});
  }
  // The stick's y grows downwards; a held direction repeats as the D-pad does.
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0, now);
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -25000, 1000);
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -12000, 1500);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyUp, kKeyUp}));
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 25000, 2000);
  EXPECT_EQ(TakeTexts(), Texts{kKeyDown});
}

TEST_F(GamepadTest, HeldDirectionRepeatsAfterHalfASecondThenTenTimesASecond) {
  Start();
  VirtualPad& pad = Plug();
  Pump(0);
  EXPECT_FALSE(NextPadDeadline(pads));
  EXPECT_EQ(PadWaitTimeout(pads, 0), -1);
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, 1000);
  EXPECT_EQ(NextPadDeadline(pads), 1500u);
  EXPECT_EQ(PadWaitTimeout(pads, 1200), 300);
  Pump(1499);
  EXPECT_EQ(TakeTexts(), Texts{kKeyRight});
  Pump(1500);
  std::vector<PadKey> keys = Take();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys[0].repeat);
  EXPECT_EQ(keys[0].text, kKeyRight);
  EXPECT_EQ(NextPadDeadline(pads), 1600u);
  Pump(1599);
  EXPECT_TRUE(Take().empty());
  for (uint64_t t = 1600; t <= 2500; t += 100) Pump(t);
  EXPECT_EQ(Take().size(), 10u);
  // A late tick gives one repeat, not a burst.
  Pump(4000);
  EXPECT_EQ(Take().size(), 1u);
  // Another button (a bomb while steering) leaves the repeat running.
  Button(pad, SDL_CONTROLLER_BUTTON_A, true, 4050);
  Pump(4100);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyEnter, kKeyRight}));
  // A newer direction takes the repeat over; its release ends all repeating.
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 4150);
  Pump(4650);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyUp, kKeyUp}));
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, false, 4700);
  EXPECT_FALSE(NextPadDeadline(pads));
  Pump(9000);
  EXPECT_TRUE(Take().empty());
}

TEST_F(GamepadTest, DpadAndStickHoldingOneDirectionAreOnePress) {
  Start();
  VirtualPad& pad = Plug();
  Pump(0);
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, 0);
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 30000, 100);
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, 200);
  EXPECT_EQ(TakeTexts(), Texts{kKeyDown});
  Pump(500);  // the stick still holds it
  EXPECT_EQ(TakeTexts(), Texts{kKeyDown});
}

TEST_F(GamepadTest, TwoPadsActAlikeAndTheLatestDirectionRepeats) {
  Start();
  VirtualPad& one = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad one");
  VirtualPad& two = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad two");
  Pump(0);
  ASSERT_EQ(pads.open.size(), 2u);
  Button(one, SDL_CONTROLLER_BUTTON_A, true, 10);
  Button(two, SDL_CONTROLLER_BUTTON_B, true, 20);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyEnter, kKeyEsc}));
  Button(one, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 100);
  Button(two, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, 200);
  Pump(700);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyUp, kKeyDown, kKeyDown}));
}

TEST_F(GamepadTest, UnpluggingMidHoldLeavesNothingHeld) {
  Start();
  VirtualPad& one = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad one");
  VirtualPad& two = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad two");
  Pump(0);
  Button(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, 0);
  Button(one, SDL_CONTROLLER_BUTTON_BACK, true, 0);
  Button(one, SDL_CONTROLLER_BUTTON_START, true, 0);
  Pump(600);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyLeft, kKeyEsc, kKeyEnter, kKeyLeft}));
  Unplug(one);
  Pump(650);
  EXPECT_EQ(pads.open.size(), 1u);
  EXPECT_FALSE(NextPadDeadline(pads));
  Pump(5000);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(pads.exitRequests, 0);
  Button(two, SDL_CONTROLLER_BUTTON_A, true, 5010);
  EXPECT_EQ(TakeTexts(), Texts{kKeyEnter});
}

TEST_F(GamepadTest, BackAndStartHeldOneSecondEndTheGameOncePerHold) {
  Start();
  VirtualPad& pad = Plug();
  Pump(0);
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, true, 100);
  Button(pad, SDL_CONTROLLER_BUTTON_START, true, 300);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyEsc, kKeyEnter}));
  EXPECT_EQ(NextPadDeadline(pads), 1300u);
  Pump(1200);  // 0.9 s
  EXPECT_EQ(pads.exitRequests, 0);
  Pump(1300);
  EXPECT_EQ(pads.exitRequests, 1);
  EXPECT_FALSE(NextPadDeadline(pads));
  Pump(9000);
  EXPECT_EQ(pads.exitRequests, 1);
  // Releasing either starts a new hold.
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, false, 9100);
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, true, 9200);
  Pump(10100);
  EXPECT_EQ(pads.exitRequests, 1);
  Pump(10200);
  EXPECT_EQ(pads.exitRequests, 2);
}

TEST_F(GamepadTest, ExitHoldCanBeTurnedOff) {
  Start();
  pads.exitHotkey = false;
  VirtualPad& pad = Plug();
  Pump(0);
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, true, 0);
  Button(pad, SDL_CONTROLLER_BUTTON_START, true, 0);
  EXPECT_FALSE(NextPadDeadline(pads));
  Pump(5000);
  EXPECT_EQ(pads.exitRequests, 0);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyEsc, kKeyEnter}));
}

TEST_F(GamepadTest, ForgottenButtonsCountOnlyOnceReleasedAndPressedAgain) {
  Start();
  VirtualPad& pad = Plug();
  Pump(0);
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, true, 0);
  Button(pad, SDL_CONTROLLER_BUTTON_START, true, 0);
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000, 0);
  Take();
  ForgetHeldButtons(pads);  // the menu is back with the combination still held
  EXPECT_FALSE(NextPadDeadline(pads));
  Pump(3000);
  EXPECT_EQ(pads.exitRequests, 0);
  EXPECT_TRUE(Take().empty());
  // Back pressed again, Start still the forgotten press: no hold.
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, false, 3100);
  Button(pad, SDL_CONTROLLER_BUTTON_BACK, true, 3200);
  Pump(6000);
  EXPECT_EQ(pads.exitRequests, 0);
  Button(pad, SDL_CONTROLLER_BUTTON_START, false, 6100);
  Button(pad, SDL_CONTROLLER_BUTTON_START, true, 6200);
  Pump(7200);
  EXPECT_EQ(pads.exitRequests, 1);
  EXPECT_EQ(TakeTexts(), (Texts{kKeyEsc, kKeyEnter}));
  // The stick, too, counts once back in the dead zone and out again.
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 12000, 7300);
  EXPECT_TRUE(Take().empty());
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0, 7400);
  Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000, 7500);
  EXPECT_EQ(TakeTexts(), Texts{kKeyRight});
}

TEST_F(GamepadTest, ButtonsHeldWhenThePadOpensAreForgotten) {
  VirtualPad& pad = Plug();
  SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
  SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickUpdate();
  Start();  // the launcher starting again after a game, the combination still held
  Pump(0);
  Pump(5000);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(pads.exitRequests, 0);
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, false, 5100);
  Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 5200);
  EXPECT_EQ(TakeTexts(), Texts{kKeyUp});
  // Start pressed again while Back is still the old press: no hold.
  Button(pad, SDL_CONTROLLER_BUTTON_START, false, 5300);
  Button(pad, SDL_CONTROLLER_BUTTON_START, true, 5400);
  Pump(7000);
  EXPECT_EQ(pads.exitRequests, 0);
}

TEST_F(GamepadTest, JoystickWithoutMappingIsIgnoredWithOneLine) {
  Start();
  testing::internal::CaptureStderr();
  VirtualPad& stick = Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Odd stick");
  const std::string guid = GuidOf(stick);
  Pump(0);
  Unplug(stick);
  Pump(10);
  Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Odd stick");  // the same joystick again
  Pump(20);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pads.open.empty());
  EXPECT_NE(err.find("\"Odd stick\""), std::string::npos) << err;
  EXPECT_NE(err.find(guid), std::string::npos) << err;
  EXPECT_EQ(err.find(guid), err.rfind(guid)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(GamepadTest, AJoysticksOwnNameIsShownWithItsControlCodesEscaped) {
  Start();
  testing::internal::CaptureStderr();
  Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Odd\x1b]0;OWNED\x07stick");
  Pump(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"Odd\\x1b]0;OWNED\\x07stick\""), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

TEST_F(GamepadTest, MappingFileBesideTheCatalogueMakesAJoystickAPad) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("merry_pad_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  VirtualPad& stick = Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Cabinet stick", kVendor, 0x0001);
  {
    std::ofstream db(folder / "gamecontrollerdb.txt");
    db << "# community mappings\n"
       << GuidOf(stick) << ",Cabinet stick," << kMapping << "platform:Linux,\n";
  }
  testing::internal::CaptureStderr();
  Start(folder.string());
  Pump(0);
  const std::string err = testing::internal::GetCapturedStderr();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(err, "");
  ASSERT_EQ(pads.open.size(), 1u);
  Button(stick, SDL_CONTROLLER_BUTTON_B, true, 10);
  EXPECT_EQ(TakeTexts(), Texts{kKeyEsc});
}

TEST_F(GamepadTest, MappingFromTheEnvironmentMakesAJoystickAPad) {
  const std::string guid = GuidOf(Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Living-room stick", kVendor, 2));
  // SDL reads the variable as its joystick support starts, as it does when the launcher starts.
  Unplug(attached.back());
  attached.clear();
  SDL_Quit();
  const std::string mapping = guid + ",Living-room stick," + kMapping;
  setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  VirtualPad& stick = Plug(SDL_JOYSTICK_TYPE_UNKNOWN, "Living-room stick", kVendor, 2);
  ASSERT_EQ(GuidOf(stick), guid);
  Start();
  Pump(0);
  ASSERT_EQ(pads.open.size(), 1u);
  Button(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, 10);
  EXPECT_EQ(TakeTexts(), Texts{kKeyLeft});
}

}  // namespace

}  // namespace merry
