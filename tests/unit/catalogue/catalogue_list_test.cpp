// The game list in the work area: places, numbers, colours, skipped and damaged records.
#include <filesystem>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

// These tests write catalogue bytes to disk, list them on a freshly drawn screen and read the
// result back from the display. List selects the mode, draws the frame and sets colour 15 before
// ListCatalogue runs, so a test can tell from the final text colour which entry was drawn last, or
// that none was.
class ListCatalogueTest : public CatalogueTest {
 protected:
  void List() {
    SelectMode(c, 8, 0, 0);
    DrawMenuFrame(c);
    SetColour(c, 15);
    ListCatalogue(c, catalogue);
  }
};

TEST_F(ListCatalogueTest, NoFileGivesAnEmptyListAndAnEmptyFile) {
  List();
  EXPECT_EQ(catalogue.gameCount, 0);
  EXPECT_TRUE(std::filesystem::exists(Here(kCatalogueFileName)));
  EXPECT_EQ(CatalogueOnDisk(), "");
  EXPECT_TRUE(WorkAreaBlank());
  EXPECT_EQ(c.display.textColour, 15) << "the colour stays when nothing is listed";
  EXPECT_GE(catalogue.file.fd, 0) << "the listing leaves the file open";
}

TEST_F(ListCatalogueTest, TwelveEntriesStandInTwoColumnsInTheirOwnColours) {
  WriteCatalogue(NumberedRecords(12));
  List();
  EXPECT_EQ(catalogue.gameCount, 12);
  for (int n = 1; n <= 12; ++n) {
    // Six entries fill a column on every second row: entry 6 stands on row 15 in column 3, entry 7
    // is back on row 5 in column 42.
    const int row = 5 + 2 * ((n - 1) % 6);
    const int column = n <= 6 ? 3 : 42;
    const std::string number = std::to_string(n);
    // The padding fills the name out to 30 characters: for entry 12 the name "Game 12" takes 7 and
    // 23 blanks follow.
    const std::string expected = std::string(" ")
                                     .append(number)
                                     .append(" .) Game ")
                                     .append(number)
                                     .append(30 - 5 - number.size(), ' ');
    EXPECT_EQ(Text(row, column, expected.size()), expected) << n;
    // The blank before the number has no ink, so the colour is read one column further on, at the
    // first digit.
    EXPECT_EQ(InkOf(row, column + 1), n + 1) << n;
  }
  // Entry 1: digit in column 4, ".) " in 6 to 8, the name from 9; entry 10's name from 49.
  EXPECT_EQ(Text(5, 4, 1), "1");
  EXPECT_EQ(Text(5, 6, 3), ".) ");
  EXPECT_EQ(Text(5, 9, 6), "Game 1");
  EXPECT_EQ(Text(11, 43, 2), "10");
  EXPECT_EQ(Text(11, 49, 7), "Game 10");
  EXPECT_EQ(c.display.textColour, 13) << "the colour of the last entry listed";
}

TEST_F(ListCatalogueTest, ANameStartingWithZeroLeavesItsPlaceEmptyAndTheOthersKeepTheirs) {
  // The zero byte replaces the H of "Hidden", so the record keeps its length and the third one
  // still starts where it should.
  WriteCatalogue(Record("First", "a") + std::string(1, '\0') + Record("Hidden", "b").substr(1) +
                 Record(" Blank start", "c"));
  List();
  EXPECT_EQ(Row(5), " 1 .) First");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(9), " 3 .)  Blank start");
  EXPECT_EQ(c.display.textColour, 4);
}

TEST_F(ListCatalogueTest, ADamagedFileIsReadAsFarAsItsRoundedCountReaches) {
  // 90 bytes count two records: the second is the last 30 bytes as its name.
  WriteCatalogue(Record("Whole", "a") + "Torn" + std::string(26, ' '));
  List();
  EXPECT_EQ(catalogue.gameCount, 2);
  EXPECT_EQ(Row(7), " 2 .) Torn");
}

TEST_F(ListCatalogueTest, AFileOfMoreThanTwelveRecordsListsItsFirstTwelve) {
  WriteCatalogue(NumberedRecords(20));
  List();
  EXPECT_EQ(catalogue.gameCount, 20);
  EXPECT_EQ(Text(5, 42, 14), " 7 .) Game 7  ");
  EXPECT_EQ(Text(15, 42, 15), " 12 .) Game 12 ");
  // Colour 13 belongs to entry 12, so nothing after it was drawn although the count is 20.
  EXPECT_EQ(c.display.textColour, 13);
}

TEST_F(ListCatalogueTest, ListingAgainClearsTheWorkAreaFirst) {
  WriteCatalogue(NumberedRecords(3));
  List();
  CloseCatalogue(catalogue);
  WriteCatalogue(NumberedRecords(1));
  // Called without List, so that neither the mode change nor the frame can do the clearing tested
  // here.
  ListCatalogue(c, catalogue);
  EXPECT_EQ(Row(5), " 1 .) Game 1");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(9), "");
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
