// The dialogs driven from a gamepad: down and up step a game number through the listed games,
// A and B answer y/n questions, B leaves the add dialog; the pad's keys act exactly as the keys
// they stand for would have been typed.
#include <filesystem>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

class PadDialogTest : public CatalogueTest {
 protected:
  void Open(int games) {
    WriteCatalogue(NumberedRecords(games));
    ShowMenu();
  }
  // The choose dialog's number field, after `keys`.
  std::string ChooseField(const std::string& keys) {
    Type(keys);
    std::string field;
    LookAfterLastKey(0.05, [&] { field = Text(22, 36, 2); });
    EXPECT_TRUE(RunUntilKeysRunOut([&] { Choose(); })) << keys;
    return field;
  }
};

// The list reads from the top: down is the next game (1, 2, 3 ...), up the one before.
TEST_F(PadDialogTest, DownAndUpStepTheNumberThroughTheListedGamesWrappingAtBothEnds) {
  struct Case {
    const char* keys;
    const char* field;
  };
  const Case cases[] = {
      {"<pad:down>", "1 "},
      {"<pad:down><pad:down>", "2 "},
      {"<pad:down><pad:down><pad:down>", "3 "},
      {"<pad:up>", "5 "},
      {"<pad:up><pad:up>", "4 "},
      {"<pad:down><pad:down><pad:down><pad:down><pad:down><pad:down>", "1 "},
      {"<pad:down><pad:up>", "5 "},
      {"<pad:up><pad:down>", "1 "},
      {"7<pad:down>", "1 "},  // no number of the list: down begins at the first
      {"7<pad:up>", "5 "},    // and up at the last
      {"3<pad:down>", "4 "},  // a typed number is stepped from
      {"3<pad:up>", "2 "},
      {"3<pad:x>", "3 "},    // the other buttons leave the field as it is
      {"<Up><Down>", "  "},  // the keyboard's arrows stay refused
  };
  for (const Case& k : cases) {
    Open(5);
    EXPECT_EQ(ChooseField(k.keys), k.field) << k.keys;
    h.keys.clear();
    h.nextKey = 0;
  }
}

TEST_F(PadDialogTest, ASteppedNumberLeavesTheScreenAndSoundAsTypingItWould) {
  Open(12);
  std::vector<uint8_t> stepped, typed;
  Type("<pad:up><pad:up><pad:up>");  // 12, 11, 10: two digits rubbed out each time
  LookAfterLastKey(0.05, [&] { stepped = ShownPage(); });
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Choose(); }));
  const int steppedBeeps = Beeps();
  Type("12<Backspace><Backspace>11<Backspace><Backspace>10");
  LookAfterLastKey(0.05, [&] { typed = ShownPage(); });
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Choose(); }));
  EXPECT_EQ(stepped, typed);
  EXPECT_EQ(steppedBeeps, 0);
  EXPECT_EQ(Beeps(), 0);
  const int before = Beeps();
  Type("<Up>");
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Choose(); }));
  EXPECT_EQ(Beeps(), before + 1) << "a keyboard's arrow is refused with a beep";
}

TEST_F(PadDialogTest, GameTwoOfFiveIsChosenWithThePadAlone) {
  WriteCatalogue(Record("One", "touch ran1") + Record("Two", "touch ran2") +
                 Record("Three", "touch ran3") + Record("Four", "touch ran4") +
                 Record("Five", "touch ran5"));
  InTestFolder([&] {  // the game runs in the launcher's working folder
    ShowMenu();
    Type("<pad:down><pad:down><pad:a><pad:a>");
    EXPECT_TRUE(Choose());
    EXPECT_TRUE(std::filesystem::exists(Here("ran2")));
    EXPECT_FALSE(std::filesystem::exists(Here("ran1")));
  });
}

TEST_F(PadDialogTest, BAnswersNoAndAAnswersYesInTheRemoveDialog) {
  Open(5);
  const std::string kept = NumberedRecords(2) + Record("Game 4", "run4") + Record("Game 5", "run5");
  std::string answerAfterNo;
  Type("<pad:down><pad:down><pad:down><pad:a><pad:b>");
  LookAfterLastKey(0.05, [&] { answerAfterNo = Text(5, 60, 2); });
  Type("<pad:down><pad:down><pad:down><pad:a><pad:a>");
  RemoveGameDialog(c, catalogue);
  EXPECT_EQ(answerAfterNo, "  ") << "n asks for the number again, the field empty";
  EXPECT_EQ(CatalogueOnDisk(), kept);
}

TEST_F(PadDialogTest, AAndBAnswerAsTypedYOrNThenEnter) {
  // The same screens and stored bytes as the typed answers, in both dialogs that change the file.
  for (const auto& [pad, typed] :
       {std::pair{"<pad:a>", "y<Enter>"}, std::pair{"<pad:b><pad:b>", "n<Enter><Esc>"}}) {
    std::vector<uint8_t> screens[2];
    std::string stored[2];
    int run = 0;
    for (const std::string& answer : {std::string{pad}, std::string{typed}}) {
      Open(3);
      Type("2<Enter>" + answer);
      RunUntilKeysRunOut([&] { RemoveGameDialog(c, catalogue); });
      screens[run] = ShownPage();
      stored[run] = CatalogueOnDisk();
      h.keys.clear();
      h.nextKey = 0;
      CloseCatalogue(catalogue);
      ++run;
    }
    EXPECT_EQ(screens[0], screens[1]) << pad;
    EXPECT_EQ(stored[0], stored[1]) << pad;
  }
}

TEST_F(PadDialogTest, BLeavesTheAddDialogAndNumberStepsWaitForAList) {
  Open(0);
  Type("<pad:b>");
  EXPECT_FALSE(AddGameDialog(c, catalogue));
  EXPECT_EQ(CatalogueOnDisk(), "");
  Type("<pad:up>");
  LookAfterLastKey(0.05, [&] { EXPECT_EQ(Text(22, 36, 2), "  "); });
  EXPECT_TRUE(RunUntilKeysRunOut([&] { Choose(); })) << "with no game listed up steps nowhere";
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

TEST(PadKeyScript, PadNamesHoldAndReleaseButtonsAndBadNamesAreRefused) {
  std::string error;
  const std::vector<ScriptedKey> steps =
      ParseKeyScript("<pad:a><pad-down:back>x<pad-up:back>", &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].step, ScriptStep::kPadDown);
  EXPECT_EQ(steps[1].step, ScriptStep::kPadUp);
  EXPECT_EQ(steps[0].atPeriod, steps[1].atPeriod) << "<pad:...> presses and releases at once";
  EXPECT_EQ(steps[0].pad, PadButton::kA);
  EXPECT_EQ(steps[2].pad, PadButton::kBack);
  EXPECT_EQ(steps[3].key, "x");
  EXPECT_EQ(steps[4].step, ScriptStep::kPadUp);
  for (const char* bad : {"<pad:z>", "<pad-down:>", "<pad:A"}) {
    EXPECT_TRUE(ParseKeyScript(bad, &error).empty()) << bad;
    EXPECT_NE(error, "") << bad;
  }
}

// A held direction repeats as a pad's does: once at the press, after 500 ms, then ten a second.
TEST_F(PadDialogTest, AHeldDownStepsOnAtTheKeyboardsPace) {
  Open(12);
  std::string field;
  // Pressed at 0.1 s (12), repeats at 0.6, 0.7, 0.8 and 0.9 s, released at 0.95 s.
  Type("<pad-down:up><wait:0.75><pad-up:up>");
  LookAfterLastKey(0.0, [&] { field = Text(22, 36, 2); });
  EXPECT_TRUE(RunUntilKeysRunOut([&] { Choose(); }));
  EXPECT_EQ(field, "8 ");
  EXPECT_EQ(Text(22, 36, 2), "8 ") << "released: no more steps";
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
