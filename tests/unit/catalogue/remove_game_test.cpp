// The remove dialog: its prompts, the numbers it takes, the invalid-number message, and the
// catalogue rewritten without the chosen game.
#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

// Open stores the catalogue, shows the menu and keeps a copy of that page; Remove then runs the
// dialog on it. Tests compare the final page with the copy to see that the dialog put the menu
// back.
class RemoveGameTest : public CatalogueTest {
 protected:
  void Open(const std::string& bytes) {
    WriteCatalogue(bytes);
    ShowMenu();
    menuScreen = ShownPage();
    listChanged = 0;
  }
  void Remove() {
    if (RemoveGameDialog(c, catalogue)) listChanged = 1;
  }

  // Set to 1 when the dialog returns true and left alone otherwise, which is why Open has to reset
  // it.
  int16_t listChanged = 0;
  std::vector<uint8_t> menuScreen;
};

TEST_F(RemoveGameTest, AsksForTheNumberThenTheConfirmationAtTheirPlaces) {
  Open(NumberedRecords(3));
  Type("2<Enter>");
  // The script stops with the second question unanswered, so both prompts are still on the screen
  // to be read.
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Remove(); }));
  EXPECT_EQ(Row(5), "   Type In The Game Number Of The Game you want removed [2 ]");
  EXPECT_EQ(Text(8, 6, 24), "Is This Correct <y/n> ? ");
  EXPECT_EQ(Text(18, 56, 21), "Press Esc Key to Quit");
  EXPECT_EQ(Row(7), "") << "the list is cleared away";
}

TEST_F(RemoveGameTest, RemovingAGameKeepsTheOthersInOrder) {
  Open(NumberedRecords(5));
  Type("3<Enter>y<Enter>");
  Remove();
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Game 1", "Game 2", "Game 4", "Game 5"}));
  // Records are 60 bytes long, so the third place begins at byte 120, where Game 4 has moved up.
  EXPECT_EQ(CatalogueOnDisk().substr(120, 60), Record("Game 4", "run4"));
  EXPECT_EQ(listChanged, 1);
  EXPECT_EQ(ShownPage(), menuScreen);
  EXPECT_GE(catalogue.file.fd, 0) << "the catalogue stays open";
  EXPECT_EQ(catalogue.gameCount, 5) << "the next listing counts the records again";
}

TEST_F(RemoveGameTest, TwoDigitNumbersAndCapitalYesWork) {
  Open(NumberedRecords(12));
  Type("12<Enter>Y<Enter>");
  Remove();
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(11));
}

// Of 840 bytes the first 60 go and the other 780 must stay byte for byte, records 13 and 14
// included.
TEST_F(RemoveGameTest, ARemovalKeepsTheRecordsAfterTheTwelfth) {
  Open(NumberedRecords(14));
  Type("1<Enter>y<Enter>");
  Remove();
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(14).substr(60));
}

// Number 1 is accepted although no game is listed, and the dialog still reports a change.
TEST_F(RemoveGameTest, RemovingFromAnEmptyCatalogueLeavesAnEmptyFile) {
  Open("");
  Type("1<Enter>y<Enter>");
  Remove();
  EXPECT_EQ(CatalogueOnDisk(), "");
  EXPECT_EQ(listChanged, 1);
}

class InvalidRemovalTest : public RemoveGameTest,
                           public ::testing::WithParamInterface<const char*> {};

// The number is judged after the confirmation, so a bad one is still followed by y and Enter
// before the message appears.
TEST_P(InvalidRemovalTest, ShowsTheMessageAfterABeepAndLeavesTheFileAlone) {
  Open(NumberedRecords(3));
  Type(std::string(GetParam()) + "<Enter>y<Enter>");
  // Registered before k is typed, so the look is timed from the last Enter: it happens at 0.5 s,
  // while k, which ends the message, comes after a wait of one second.
  LookAfterLastKey(0.5, [&] {
    EXPECT_EQ(Row(5), "   " + std::string(kInvalidNumberMessage));
    EXPECT_EQ(Row(8), "") << "the prompts are cleared away";
    EXPECT_EQ(Beeps(), 1);
  });
  Type("<wait:1>k");
  Remove();
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(3));
  EXPECT_EQ(listChanged, 1) << "the menu lists the catalogue again";
  EXPECT_EQ(ShownPage(), menuScreen);
}

// "01", " 1" and "1 " would all read as 1, yet they are refused: the text typed has to match a
// number exactly.
INSTANTIATE_TEST_SUITE_P(Numbers, InvalidRemovalTest,
                         ::testing::Values("0", "01", " 1", "1 ", "13", "x", ""));

TEST_F(RemoveGameTest, AnyAnswerButYesStartsOverWithEmptyFields) {
  Open(NumberedRecords(3));
  Type("2<Enter>n<Enter>");
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Remove(); }));
  // Four cells from column 59: the brackets with the two-cell field blank between them.
  EXPECT_EQ(Text(5, 59, 4), "[  ]");
  EXPECT_EQ(Row(8), "");
  // The number typed on the second try is the one removed.
  Type("3<Enter>y<Enter>");
  Remove();
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(2));
}

TEST_F(RemoveGameTest, EscInEitherFieldLeavesEverythingAsItWas) {
  // The second script shows that a typed y counts for nothing until Enter confirms it.
  for (const char* keys : {"2<Esc>", "2<Enter>y<Esc>"}) {
    Open(NumberedRecords(3));
    Type(keys);
    Remove();
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(3)) << keys;
    EXPECT_EQ(listChanged, 0) << keys;
    EXPECT_EQ(ShownPage(), menuScreen) << keys;
    // Closed here because the next round writes the file anew and opens it through the menu.
    CloseCatalogue(catalogue);
  }
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
