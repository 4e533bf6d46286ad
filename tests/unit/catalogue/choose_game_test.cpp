// The choose dialog: its prompts in the key bar, the answers and numbers it takes, and the launch
// of a game's command line followed by the launcher's restart.
#include <filesystem>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

// Each test shows the menu over a catalogue it wrote, types keys ahead and then runs the choose
// dialog. Choose gives false when the dialog goes back to the menu and true when a game was
// launched and the launcher is to restart. Commands that create files in the test's folder show
// whether a launch happened, and which entry it ran.
class ChooseGameTest : public CatalogueTest {
 protected:
  void Open(const std::string& bytes) {
    WriteCatalogue(bytes);
    ShowMenu();
    // Taken once the menu is complete, as the picture a cancelled dialog has to restore exactly.
    menuScreen = ShownPage();
  }

  std::vector<uint8_t> menuScreen;
};

TEST_F(ChooseGameTest, AsksForTheNumberInTheKeyBar) {
  Open(NumberedRecords(3));
  Type("2<Enter>");
  // The keys end after the number, which leaves the dialog waiting at its second question with
  // both prompts on the screen.
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Choose(); }));
  EXPECT_EQ(Text(22, 6, 33), "What Game Do You Want Play ? [2 ]");
  EXPECT_EQ(Text(23, 6, 21), "Are You Sure <y/n> ? ");
  EXPECT_EQ(Text(23, 56, 22), "Hit Escape Key To Quit");
  EXPECT_EQ(Text(21, 62, 12), std::string(12, ' ')) << "the key captions are cleared away";
  EXPECT_EQ(PixelAt(c, 0, 10, 158), 2) << "the key bar is outlined in colour 2";
  EXPECT_EQ(PixelAt(c, 0, 630, 194), 2);
  EXPECT_EQ(Row(5), " 1 .) Game 1") << "the list stays";
}

TEST_F(ChooseGameTest, EscOrAnyAnswerButYesGoesBackToTheMenuAsItWas) {
  InTestFolder([&] {
    Open(Record("Marker", "touch launched"));
    // In order: Esc at the number, Esc at the confirmation, a plain no, and an empty confirmation,
    // which does not count as yes.
    for (const char* keys : {"1<Esc>", "1<Enter><Esc>", "1<Enter>n<Enter>", "1<Enter><Enter>"}) {
      Type(keys);
      EXPECT_FALSE(Choose()) << keys;
      EXPECT_EQ(ShownPage(), menuScreen) << keys;
    }
    EXPECT_FALSE(std::filesystem::exists(Here("launched")));
    EXPECT_EQ(h.windowHides, 0);
  });
}

class InvalidChoiceTest : public ChooseGameTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(InvalidChoiceTest, ShowsTheMessageAndGoesBackToTheMenuWithoutLaunching) {
  InTestFolder([&] {
    Open(Record("One", "touch launched") + Record("Two", "touch launched"));
    // The confirmation is a yes, so only the number itself can prevent the launch.
    Type(std::string(GetParam()) + "<Enter>y<Enter>");
    LookAfterLastKey(0.5, [&] {
      EXPECT_EQ(Row(5), "   " + std::string(kInvalidNumberMessage));
      EXPECT_EQ(Row(7), "") << "the list is cleared away";
      EXPECT_EQ(Beeps(), 1);
    });
    // The wait keeps the message up past the look at 0.5, then the Space dismisses it.
    Type("<wait:1><Space>");
    EXPECT_FALSE(Choose());
    EXPECT_EQ(ShownPage(), menuScreen);
    EXPECT_FALSE(std::filesystem::exists(Here("launched")));
  });
}

// "3" to "12" have no record in a catalogue of two games.
INSTANTIATE_TEST_SUITE_P(Numbers, InvalidChoiceTest,
                         ::testing::Values("0", "01", " 1", "1 ", "13", "x", "", "3", "12"));

TEST_F(ChooseGameTest, TheChosenCommandLineRunsInTheShellAsTypedAndTheLauncherRestarts) {
  InTestFolder([&] {
    // Blanks at the ends go; quotes, inner blanks and the shell's & stay the shell's business.
    Open(Record("Other", "touch wrong") + Record("Marker", R"( echo "a b">'m 1'&wait;echo>m2)"));
    Type("2<Enter>y<Enter>");
    EXPECT_TRUE(Choose());
    // The quotes keep the blank in the file name, and the command's wait lets the background echo
    // finish before the shell ends.
    EXPECT_EQ(ReadFileBytes(Here("m 1")), "a b\n");
    EXPECT_EQ(ReadFileBytes(Here("m2")), "\n");
    EXPECT_FALSE(std::filesystem::exists(Here("wrong")));
    EXPECT_EQ(h.windowHides, 1) << "the game has the screen while it runs";
    EXPECT_FALSE(h.windowHidden);
  });
}

TEST_F(ChooseGameTest, AnEntryThatIsNotListedStillLaunchesItsCommand) {
  InTestFolder([&] {
    // Only the first byte of the name is zero, so the command in the same record is intact.
    Open(Record("One", "true") + std::string(1, '\0') + Record("Hidden", "touch hidden").substr(1));
    // The capital Y also checks that the answer is taken in either case.
    Type("2<Enter>Y<Enter>");
    EXPECT_TRUE(Choose());
    EXPECT_TRUE(std::filesystem::exists(Here("hidden")));
  });
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
