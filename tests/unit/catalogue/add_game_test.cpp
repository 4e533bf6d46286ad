// The add dialog: its prompts, the answers, Esc in each field, the appended record and the full
// catalogue.
#include <fstream>
#include <string>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

// Feeds AddGameDialog scripted keys on the headless console and checks the page shown and the
// bytes of the catalogue file. Open writes the file, shows the menu and keeps a copy of the page;
// the keys are queued before the dialog runs. A dialog left waiting for more is stopped by
// RunUntilKeysRunOut, so that a test can look at its half-filled prompts. Tests with several
// rounds close the catalogue after each, and the next Open starts afresh.
const std::string kEmptyField = "[" + std::string(30, ' ') + "]";

class AddGameTest : public CatalogueTest {
 protected:
  void Open(const std::string& bytes) {
    WriteCatalogue(bytes);
    ShowMenu();
    menuScreen = ShownPage();
  }
  // A true result sets listChanged and a false one leaves it alone, so tests with several rounds
  // put it back to 0 before each.
  void Add() {
    if (AddGameDialog(c, catalogue)) listChanged = 1;
  }

  int16_t listChanged = 0;
  std::vector<uint8_t> menuScreen;
};

TEST_F(AddGameTest, AsksForNameThenPathThenConfirmationAtTheirPlaces) {
  Open(NumberedRecords(2));
  Type("Doom<Enter>doom -warp 1<Enter>");
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Add(); }));
  EXPECT_EQ(Row(5), "   Type In A Game Name For This Menu, You Can Type In Up To 30 Characters");
  // Brackets and field take 32 columns: 1 + 4 letters + 26 blanks + 1, the 30 between them being
  // what a record's text holds.
  EXPECT_EQ(Text(7, 25, 32), "[Doom" + std::string(26, ' ') + "]");
  EXPECT_EQ(Text(9, 15, 54), "Type In The Path and The File Name of The .EXE or .COM");
  EXPECT_EQ(Text(11, 25, 32), "[doom -warp 1" + std::string(18, ' ') + "]");
  EXPECT_EQ(Text(14, 5, 29), "Example : C:\\GAMEDIR\\GAME.EXE");
  EXPECT_EQ(Text(16, 5, 24), "Is This Correct <y/n> ? ");
  EXPECT_EQ(Text(18, 5, 72),
            "Use the (<-) backspace Key to Delete Characters.   Press Esc Key to Quit");
  EXPECT_EQ(Row(17), "") << "the rest of the work area is cleared";
}

// The dialog's words are those of the DOS days; the README quotes them as the dialog shows them
// and says what goes in the field instead.
TEST_F(AddGameTest, TheReadmeQuotesThePromptsAsShownAndSaysACommandLineGoesThere) {
  Open("");
  Type("Doom<Enter>");
  ASSERT_TRUE(RunUntilKeysRunOut([&] { Add(); }));
  std::ifstream file(MERRY_README);
  ASSERT_TRUE(file) << MERRY_README;
  // The README's text with each run of blanks and line ends read as one blank.
  std::string readme, word;
  while (file >> word) readme += word + " ";
  for (const std::string& shown : {Text(9, 15, 54), Text(14, 5, 29)}) {
    EXPECT_NE(readme.find("\"" + shown + "\""), std::string::npos) << shown;
  }
  EXPECT_NE(readme.find("what goes in its field is a shell command line"), std::string::npos);
}

TEST_F(AddGameTest, AConfirmedGameIsAppendedAfterTheLastRecord) {
  for (const char* yes : {"y", "Y"}) {
    Open(NumberedRecords(2));
    listChanged = 0;
    Type(std::string("Doom<Enter>doom -warp 1<Enter>") + yes + "<Enter>");
    Add();
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(2) + Record("Doom", "doom -warp 1")) << yes;
    EXPECT_EQ(catalogue.gameCount, 3);
    EXPECT_EQ(listChanged, 1);
    EXPECT_EQ(ShownPage(), menuScreen) << "the menu comes back as it was";
    CloseCatalogue(catalogue);
  }
}

TEST_F(AddGameTest, AnyOtherAnswerStartsOverWithEmptyFields) {
  for (const char* no : {"n", "x", "", "<Up>"}) {
    Open(NumberedRecords(1));
    Type(std::string("Doom<Enter>doom<Enter>") + no + "<Enter>");
    ASSERT_TRUE(RunUntilKeysRunOut([&] { Add(); })) << no;
    EXPECT_EQ(Text(7, 25, 32), kEmptyField) << no;
    EXPECT_EQ(Row(9), "") << "the path prompt is gone: " << no;
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(1));
    // The name typed next is the new game's, with nothing left of the first try.
    Type("Quake<Enter>quake<Enter>y<Enter>");
    Add();
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(1) + Record("Quake", "quake")) << no;
    CloseCatalogue(catalogue);
  }
}

TEST_F(AddGameTest, EscInAnyFieldLeavesTheCatalogueAndTheScreenAsTheyWere) {
  // The third script has typed its y but not Enter, so Esc still cancels.
  for (const char* keys : {"Doo<Esc>", "Doom<Enter>do<Esc>", "Doom<Enter>doom<Enter>y<Esc>"}) {
    Open(NumberedRecords(3));
    listChanged = 0;
    Type(keys);
    Add();
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(3)) << keys;
    EXPECT_EQ(listChanged, 0) << keys;
    EXPECT_EQ(ShownPage(), menuScreen) << keys;
    EXPECT_EQ(catalogue.gameCount, 3);
    CloseCatalogue(catalogue);
  }
}

TEST_F(AddGameTest, EmptyTextsAreStoredAsBlanksAndArrowKeysNeverReachTheFile) {
  Open("");
  Type("<Enter><Enter>y<Enter>");
  Add();
  // An arrow key typed into a field is refused: no zero character hides the game or cuts its
  // command short.
  Type("<Up>" + std::string(29, 'n') + "<Up><Enter>" + std::string(29, 'p') +
       "<Right><Enter>y<Enter>");
  Add();
  EXPECT_EQ(CatalogueOnDisk(), Record("", "") + Record(std::string(29, 'n'), std::string(29, 'p')));
  // One bell for each refused arrow key: two in the name, one in the path. The second <Up> comes
  // at 29 of 30 characters, so it is not refused for want of room.
  EXPECT_EQ(Beeps(), 3);
}

TEST_F(AddGameTest, TheNewGameFollowsTheLastRecordEvenWhenAnEarlierOneIsNotListed) {
  // The zero byte takes the place of the H, so the record stays 60 bytes long and the new one must
  // land at byte 120.
  const std::string unlisted = std::string(1, '\0') + Record("Hidden", "h").substr(1);
  Open(Record("First", "a") + unlisted);
  Type("Doom<Enter>doom<Enter>y<Enter>");
  Add();
  EXPECT_EQ(CatalogueOnDisk(), Record("First", "a") + unlisted + Record("Doom", "doom"));
}

TEST_F(AddGameTest, AFullCatalogueShowsTheFullBoxAfterTheConfirmationAndStoresNothing) {
  for (const int records : {12, 15}) {
    Open(NumberedRecords(records));
    listChanged = 0;
    Type("Doom<Enter>doom<Enter>y<Enter>");
    // Planned before the closing Esc is typed, because the time counts from the last key queued so
    // far: half a second after Enter, while the box is still up.
    LookAfterLastKey(0.5, [&] {
      EXPECT_EQ(Text(9, 24, 33), "Sorry! All Spaces Have Been Used!");
      EXPECT_EQ(Text(12, 38, 4), "O.K.");
      EXPECT_EQ(PixelAt(c, 0, 160, 48), 1);
      EXPECT_EQ(PixelAt(c, 0, 472, 147), 1);
      EXPECT_EQ(PixelAt(c, 0, 161, 49), 0);
    });
    // Any key closes the box; the work area is left cleared for the new listing.
    Type("<wait:1><Esc>");
    Add();
    EXPECT_TRUE(WorkAreaBlank());
    // True although nothing was stored: the list was wiped for the box, so the caller has to draw
    // it again.
    EXPECT_EQ(listChanged, 1);
    EXPECT_EQ(catalogue.gameCount, records);
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(records));
    CloseCatalogue(catalogue);
  }
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
