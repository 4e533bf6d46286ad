// The display: modes and pages, the text grid and text output, colours, and drawing.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/glyphs.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

// Each test drives a fresh Console through mode, palette, text and drawing calls, then reads back
// pixels, screen text, cells or the state in c.display. Text and drawing go to the first page
// given to SelectMode while the second is the one shown, so CopyPage is what brings a hidden
// picture into view. Pixels count from 0, text rows and columns from 1. Values out of range have a
// parameterised suite, in which each row makes one call that must throw BasicError.
class DisplayTest : public ::testing::Test {
 protected:
  // The launcher's menu state: mode 8, drawing on page 1 while page 0 is shown.
  void MenuModes() {
    ClearScreen(c);
    SelectMode(c, 8, 1, 0);
  }
  // The cell's pixels that hold an attribute other than 0.
  int InkedPixels(int page, int row, int column) {
    // A cell is 8 by 8 pixels, so column 10 starts at x = 72 and row 4 at y = 24. The count runs
    // from 0 to 64.
    int inked = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x)
        inked += PixelAt(c, page, (column - 1) * 8 + x, (row - 1) * 8 + y) != 0;
    }
    return inked;
  }
  // The string counts from 0 and the screen from 1: the text at column 68 is substr(67).
  std::string RowOnPage(int row) { return test_support::ReadScreenText(c, row); }

  Console c;
};

TEST_F(DisplayTest, DrawingOnTheHiddenPageShowsOnlyAfterTheCopy) {
  MenuModes();
  FillBox(c, 0, 0, 10, 10, 4);
  EXPECT_EQ(PixelAt(c, 1, 5, 5), 4);
  EXPECT_EQ(PixelAt(c, 0, 5, 5), 0);
  CopyPage(c, 1, 0);
  EXPECT_EQ(PixelAt(c, 0, 5, 5), 4);
}

TEST_F(DisplayTest, SelectingTheSameModeAndPagesChangesNothing) {
  MenuModes();
  SetColour(c, 12);
  SetTextPosition(c, 5, 7);
  // Nothing differs from the current mode and pages, so the call must not reset anything; a real
  // page change would put the colour back to 15.
  SelectMode(c, 8, 1, 0);
  EXPECT_EQ(c.display.textColour, 12);
  EXPECT_EQ(TextRow(c), 5);
  EXPECT_EQ(TextColumn(c), 7);
}

TEST_F(DisplayTest, APageChangeResetsTheTextColourAndKeepsPictureAndPalette) {
  MenuModes();
  FillBox(c, 0, 0, 5, 5, 3);
  CopyPage(c, 1, 0);
  ApplyPalette(c, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1});
  SetColour(c, 12);
  SelectMode(c, 8, 0, 0);
  EXPECT_EQ(c.display.textColour, 15);
  // A pixel holds an attribute, not a colour. The palette now shows attribute 3 as colour 4, yet
  // the pixel still reads 3.
  EXPECT_EQ(PixelAt(c, 0, 2, 2), 3);
  EXPECT_EQ(c.display.palette[3], 4);
}

TEST_F(DisplayTest, AModeChangeClearsThePictureAndBringsBackTheStandardColours) {
  MenuModes();
  FillBox(c, 0, 0, 639, 199, 9);
  ApplyPalette(c, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1});
  // The detour through mode 0 makes the next call a real change of mode; going from 8 to 8 would
  // keep the picture.
  SelectMode(c, 0, 0, 0);
  SelectMode(c, 8, 1, 0);
  EXPECT_EQ(PixelAt(c, 1, 100, 100), 0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(c.display.palette[static_cast<size_t>(k)], k);
}

TEST_F(DisplayTest, EachPageKeepsItsOwnTextPosition) {
  MenuModes();
  SetTextPosition(c, 10, 20);
  SelectMode(c, 8, 0, 0);
  // Page 0 has had no text position set, so it stands at the top left. Page 1 gets its 10, 20 back
  // below.
  EXPECT_EQ(TextRow(c), 1);
  EXPECT_EQ(TextColumn(c), 1);
  SelectMode(c, 8, 1, 0);
  EXPECT_EQ(TextRow(c), 10);
  EXPECT_EQ(TextColumn(c), 20);
}

TEST_F(DisplayTest, EightyCharactersOnRow25FillItWithoutScrolling) {
  SelectMode(c, 8, 0, 0);
  SetTextPosition(c, 1, 1);
  WriteText(c, "top", false);
  SetTextPosition(c, 25, 1);
  // The 80th character brings the column back to 1 but must not scroll, or "top" would leave row
  // 1.
  WriteText(c, std::string(80, 'x'), false);
  EXPECT_EQ(RowOnPage(25), std::string(80, 'x'));
  EXPECT_EQ(RowOnPage(1).substr(0, 3), "top");
  EXPECT_EQ(TextColumn(c), 1);
}

TEST_F(DisplayTest, AWholeItemThatDoesNotFitStartsOnTheNextRow) {
  SelectMode(c, 8, 0, 0);
  // Thirteen characters from column 68 end exactly at column 80. From column 69 they would end at
  // 81, so the whole text moves to row 6 and columns 69 to 80 of row 5 stay blank.
  SetTextPosition(c, 3, 68);
  WriteText(c, "thirteen char", false);
  EXPECT_EQ(RowOnPage(3).substr(67), "thirteen char");
  SetTextPosition(c, 5, 69);
  WriteText(c, "thirteen char", false);
  EXPECT_EQ(RowOnPage(5).substr(68), std::string(12, ' '));
  EXPECT_EQ(RowOnPage(6).substr(0, 13), "thirteen char");
}

TEST_F(DisplayTest, ATextLongerThanARowFromColumnOneRunsOn) {
  SelectMode(c, 8, 0, 0);
  SetTextPosition(c, 2, 1);
  // No row can hold 85 characters, so moving the text down would not help: it is split into 80 and
  // 5.
  WriteText(c, std::string(85, 'y'), false);
  EXPECT_EQ(RowOnPage(2), std::string(80, 'y'));
  EXPECT_EQ(RowOnPage(3).substr(0, 6), "yyyyy ");
}

TEST_F(DisplayTest, ABlankRepaintsTheWholeCellWithTheBackground) {
  SelectMode(c, 8, 0, 0);
  FillBox(c, 0, 0, 7, 7, 6);
  SetTextPosition(c, 1, 1);
  WriteText(c, "\xdb", false);  // a full block
  // With all 64 pixels inked first, the 0 after the blank shows that a character also writes its
  // background pixels.
  EXPECT_EQ(InkedPixels(0, 1, 1), 64);
  SetTextPosition(c, 1, 1);
  WriteText(c, " ", false);
  EXPECT_EQ(InkedPixels(0, 1, 1), 0);
}

TEST_F(DisplayTest, TextCellsShowTheGlyphInTheTextColour) {
  SelectMode(c, 8, 0, 0);
  SetColour(c, 9);
  SetTextPosition(c, 4, 10);
  WriteText(c, "A", false);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The top bit of a glyph byte is the leftmost pixel, so 0x80 >> x picks pixel x.
      const bool ink = (kGlyphs8x8[static_cast<unsigned char>('A')][y] & (0x80 >> x)) != 0;
      EXPECT_EQ(PixelAt(c, 0, 72 + x, 24 + y), ink ? 9 : 0);
    }
  }
}

TEST_F(DisplayTest, ALineEndOnTheBottomRowsScrollsRowsOneTo24) {
  SelectMode(c, 8, 0, 0);
  SetTextPosition(c, 1, 1);
  WriteText(c, "first", false);
  SetTextPosition(c, 2, 1);
  WriteText(c, "second", false);
  SetTextPosition(c, 25, 1);
  WriteText(c, "bottom", false);
  SetTextPosition(c, 24, 1);
  // The true asks for a line end. On row 24 it moves rows 2 to 24 up by one: "second" reaches row
  // 1, "row24" lands on row 23, and row 25 stays out of it.
  WriteText(c, "row24", true);
  EXPECT_EQ(RowOnPage(1).substr(0, 6), "second");
  EXPECT_EQ(RowOnPage(23).substr(0, 5), "row24");
  EXPECT_EQ(RowOnPage(24), std::string(80, ' '));
  EXPECT_EQ(RowOnPage(25).substr(0, 6), "bottom");
  EXPECT_EQ(TextRow(c), 24);
  SetTextPosition(c, 25, 3);
  // A line end on row 25 leaves that row in place too, and puts the text position on row 24.
  WriteText(c, "", true);
  EXPECT_EQ(RowOnPage(25).substr(0, 6), "bottom");
  EXPECT_EQ(TextRow(c), 24);
}

TEST_F(DisplayTest, ControlCodesMoveTheTextPosition) {
  SelectMode(c, 8, 0, 0);
  SetTextPosition(c, 5, 3);
  // From column 3 the "a" moves on to column 4, and the tab then goes to column 9, where "b"
  // lands.
  WriteText(c, "a\tb", false);
  EXPECT_EQ(RowOnPage(5).substr(2, 8), "a     b ");
  WriteText(c, "\x0b", false);
  EXPECT_EQ(TextRow(c), 1);
  EXPECT_EQ(TextColumn(c), 1);
  // Two right, two down, one left, one up: from 1, 1 the position goes to column 3, row 3, column
  // 2 and row 2.
  WriteText(c, "\x1c\x1c\x1f\x1f\x1d\x1e", false);
  EXPECT_EQ(TextRow(c), 2);
  EXPECT_EQ(TextColumn(c), 2);
  // The carriage return also goes down a row, so "y" starts row 3.
  WriteText(c, "x\ry", false);
  EXPECT_EQ(TextRow(c), 3);
  EXPECT_EQ(RowOnPage(3).substr(0, 1), "y");
  WriteText(c, "\x0c", false);
  EXPECT_EQ(RowOnPage(2), std::string(80, ' '));
}

TEST_F(DisplayTest, NumbersHaveASignPlaceAndATrailingBlank) {
  // The place before the digits holds a blank for zero and above and the minus sign below zero.
  struct {
    double value;
    const char* shown;
  } const cases[] = {{5, " 5 "}, {-3, "-3 "}, {60.0, " 60 "}, {0, " 0 "}, {1234, " 1234 "}};
  SelectMode(c, 0, 0, 0);
  int row = 1;
  for (const auto& t : cases) {
    SetTextPosition(c, row, 1);
    WriteNumber(c, t.value, false);
    EXPECT_EQ(RowOnPage(row).substr(0, std::string(t.shown).size() + 1), std::string(t.shown) + " ")
        << t.value;
    ++row;
  }
}

TEST_F(DisplayTest, FormattedNumbersAreRightAlignedInTheirRun) {
  SelectMode(c, 0, 0, 0);
  SetTextPosition(c, 1, 1);
  // Each # reserves a place, so 5 in "###" becomes two blanks and the digit, while the brackets in
  // the next format are written as they are. The three runs fill nine columns.
  WriteFormatted(c, "###", 5, false);
  WriteFormatted(c, "[#]", 1, false);
  WriteFormatted(c, "###", 60, false);
  EXPECT_EQ(RowOnPage(1).substr(0, 10), "  5[1] 60 ");
}

TEST_F(DisplayTest, TheBackgroundColourPaintsClearedScreenAndBlankCells) {
  SelectMode(c, 9, 0, 0);
  SetTextGrid(c, 40, 25);
  SetColour(c, 15, 1);
  ClearScreen(c);
  SetTextPosition(c, 1, 1);
  WriteText(c, "A", false);
  // The background is not drawn into the pixels: it becomes palette entry 0, and cleared pixels
  // keep attribute 0.
  EXPECT_EQ(c.display.palette[0], 1);
  EXPECT_EQ(PixelAt(c, 0, 0, 0), 0);  // attribute 0, which shows blue
  EXPECT_EQ(PixelAt(c, 0, 200, 100), 0);
}

TEST_F(DisplayTest, Mode9ThenFortyColumnsGivesThe320By200Picture) {
  SelectMode(c, 9, 0, 0);
  SetTextGrid(c, 40, 25);
  EXPECT_EQ(c.display.mode, 7);
  EXPECT_EQ(c.display.width, 320);
  EXPECT_EQ(c.display.height, 200);
  EXPECT_EQ(c.display.columns, 40);
  DrawBox(c, 0, 0, 319, 199, 4);
  EXPECT_EQ(PixelAt(c, 0, 319, 100), 4);
  // The 40 columns outlast the change to mode 0; it takes another SetTextGrid to get 80.
  SelectMode(c, 0, 0, 0);
  EXPECT_EQ(c.display.columns, 40);
  SetTextGrid(c, 80, 25);
  EXPECT_EQ(c.display.columns, 80);
}

TEST_F(DisplayTest, ABigCircleIsClippedAndRaisesNoError) {
  SelectMode(c, 8, 0, 0);
  // The sides miss the picture as well: at its top and bottom edges the outline is already some
  // 439 pixels from the centre, beyond both x = 0 and x = 639.
  DrawCircle(c, 325, 100, 500, 7);
  int drawn = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) drawn += PixelAt(c, 0, x, y) != 0;
  }
  EXPECT_EQ(drawn, 0);  // its vertical radius of 209 lies wholly outside the picture
  DrawCircle(c, 325, 100, 250, 7);
  EXPECT_EQ(PixelAt(c, 0, 575, 100), 7);  // right end: x + 250
  // The vertical radius is 250 x 107 / 256, rounded to 104, so the ends fall on rows -4 and 204.
  // Reading a pixel outside the picture must give 0 rather than fail.
  EXPECT_EQ(PixelAt(c, 0, 325, 100 - 104), 0);
  EXPECT_EQ(PixelAt(c, 0, 325, 100 + 104), 0);
}

TEST_F(DisplayTest, CirclesAreFlattenedByTheModesAspect) {
  SelectMode(c, 8, 0, 0);
  DrawCircle(c, 320, 100, 100, 5);  // vertical radius round(100 x 107 / 256) = 42
  EXPECT_EQ(PixelAt(c, 0, 420, 100), 5);
  EXPECT_EQ(PixelAt(c, 0, 220, 100), 5);
  EXPECT_EQ(PixelAt(c, 0, 320, 58), 5);
  EXPECT_EQ(PixelAt(c, 0, 320, 142), 5);
  // The top end is at 100 - 42 = 58, so the row above it must be empty; a radius rounded to 43
  // would fail here.
  EXPECT_EQ(PixelAt(c, 0, 320, 57), 0);
}

TEST_F(DisplayTest, LinesAndBoxesIncludeTheirEndPointsInAnyOrder) {
  SelectMode(c, 8, 0, 0);
  DrawLine(c, 10, 10, 0, 0, 3);
  EXPECT_EQ(PixelAt(c, 0, 0, 0), 3);
  EXPECT_EQ(PixelAt(c, 0, 10, 10), 3);
  EXPECT_EQ(PixelAt(c, 0, 5, 5), 3);
  DrawBox(c, 100, 50, 90, 40, 2);
  EXPECT_EQ(PixelAt(c, 0, 90, 40), 2);
  EXPECT_EQ(PixelAt(c, 0, 100, 50), 2);
  // A point inside the corners stays 0, since DrawBox draws the outline alone.
  EXPECT_EQ(PixelAt(c, 0, 95, 45), 0);
  // The box starts outside the picture: the part inside is still drawn, up to and including 3, 3.
  FillBox(c, -5, -5, 3, 3, 1);
  EXPECT_EQ(PixelAt(c, 0, 3, 3), 1);
}

struct RefusalCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*call)(Console&);
};

class RefusedValueTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedValueTest, RaisesIllegalFunctionCall) {
  Console c;
  // Mode 8 is the starting point for each row, and it has pages 0 and 1, which is why page 2 is
  // the first one refused.
  SelectMode(c, 8, 0, 0);
  try {
    GetParam().call(c);
    // Reached only if the call returned. An exception of another type is not caught below and
    // fails the test as well.
    FAIL() << GetParam().what << " was not refused";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.number, kIllegalFunctionCall) << GetParam().what;
  }
}

// Where a range is tested, the value lies just outside it: 16 and -1 for a colour, 0 and 26 for a
// row, 81 for a column. Page 1 is refused in mode 7 although mode 8 takes it.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    ::testing::Values(RefusalCase{"colour 16", [](Console& c) { SetColour(c, 16); }},
                      RefusalCase{"colour -1", [](Console& c) { SetColour(c, -1); }},
                      RefusalCase{"background 16", [](Console& c) { SetColour(c, 1, 16); }},
                      RefusalCase{"row 26", [](Console& c) { SetTextPosition(c, 26, 1); }},
                      RefusalCase{"column 81", [](Console& c) { SetTextPosition(c, 1, 81); }},
                      RefusalCase{"row 0", [](Console& c) { SetTextPosition(c, 0, 1); }},
                      RefusalCase{"page 2", [](Console& c) { SelectMode(c, 8, 2, 0); }},
                      RefusalCase{"page 1 in mode 7", [](Console& c) { SelectMode(c, 7, 1, 0); }},
                      RefusalCase{"mode 3", [](Console& c) { SelectMode(c, 3, 0, 0); }},
                      RefusalCase{"attribute 16", [](Console& c) { DrawLine(c, 0, 0, 1, 1, 16); }},
                      RefusalCase{
                          "palette entry 16",
                          [](Console& c) {
                            // Only the last entry is out of range, so the check has to reach the
                            // end of the list.
                            ApplyPalette(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16});
                          }},
                      RefusalCase{"copy to page 2", [](Console& c) { CopyPage(c, 0, 2); }},
                      RefusalCase{"grid 30 columns", [](Console& c) { SetTextGrid(c, 30, 25); }}));

TEST(TextScreen, CellsHoldCodeAndColoursAndClearInTheCurrentColours) {
  Console c;
  SelectMode(c, 0, 0, 0);
  SetColour(c, 14, 1);
  SetTextPosition(c, 2, 3);
  WriteText(c, "Q", false);
  EXPECT_EQ(CellAt(c, 2, 3), (TextCell{'Q', 14, 1}));
  ClearScreen(c);
  // The clearing fills the cell with a blank in the colours now set, 14 on 1, and does not go back
  // to the standard ones.
  EXPECT_EQ(CellAt(c, 2, 3), (TextCell{' ', 14, 1}));
}

}  // namespace

}  // namespace merry
