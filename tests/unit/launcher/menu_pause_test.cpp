// The menu's pause between passes: it keeps the marquee's pace, and a key ends it at once so that
// the dialog it opens is on the screen the moment the key arrives.
#include "../catalogue/catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

class MenuPauseTest : public CatalogueTest {
 protected:
  void Pass() { MenuPass(c, menu, options, palette, catalogue); }

  MenuState menu;
  StartOptions options;
  PaletteTable palette{};
};

TEST_F(MenuPauseTest, WithoutKeysTheMarqueeKeepsItsPaceOfPassesPerSecond) {
  ShowMenu();
  const uint64_t tenSeconds = SecondsToPeriods(10);
  const uint64_t start = c.speaker.clockPeriods;
  int passes = 0;
  while (c.speaker.clockPeriods - start < tenSeconds) {
    Pass();
    ++passes;
  }
  // 19 periods a pass: 30.66 passes a second, as the marquee always ran.
  EXPECT_EQ(passes,
            static_cast<int>((tenSeconds + kMenuPassPause_periods - 1) / kMenuPassPause_periods));
  EXPECT_NEAR(passes / 10.0, kPeriodsPerSecond / 19.0, 0.1);
}

TEST_F(MenuPauseTest, AKeyDuringThePauseOpensTheChooseDialogAtOnce) {
  for (const uint64_t intoThePause : {uint64_t{1}, uint64_t{9}, kMenuPassPause_periods - 1}) {
    SCOPED_TRACE(intoThePause);
    c.speaker.clockPeriods = 0;
    h.keys.clear();
    h.nextKey = 0;
    menu = MenuState{};
    ShowMenu();
    for (int pass = 0; pass < 5; ++pass) Pass();
    // The next pass draws without time passing, then pauses from this period on.
    const uint64_t keyAt = c.speaker.clockPeriods + intoThePause;
    h.keys.push_back({keyAt, "5"});
    uint64_t promptShownAt = 0;
    h.onFrame = [&](const Frame&) {
      if (promptShownAt == 0 && Text(22, 6, 28) == "What Game Do You Want Play ?") {
        promptShownAt = c.speaker.clockPeriods;
      }
    };
    EXPECT_TRUE(RunUntilKeysRunOut([&] { Pass(); }));
    h.onFrame = nullptr;
    EXPECT_EQ(promptShownAt, keyAt) << "the dialog is shown in the period the key arrived";
    EXPECT_EQ(menu.lastKey, "5") << "the key was read by the pass it arrived in";
  }
}

TEST_F(MenuPauseTest, AKeyAlreadyWaitingIsReadWithoutAPause) {
  ShowMenu();
  h.keys.push_back({0, "q"});
  const uint64_t start = c.speaker.clockPeriods;
  EXPECT_THROW(Pass(), ProgramEnd);
  EXPECT_EQ(c.speaker.clockPeriods, start);
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
