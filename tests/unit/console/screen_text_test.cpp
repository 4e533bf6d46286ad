// Reading the screen back for the tests: the text screen's cells, and in the graphics modes the
// characters recognised from their glyphs, with '?' for a cell that is no glyph in one colour.
// Every scenario test that checks what a run showed trusts this reading.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

using test_support::ReadScreenText;

class ScreenTextTest : public ::testing::TestWithParam<int> {};

TEST_P(ScreenTextTest, GivesTheWrittenCharactersAndBlanksForTheRest) {
  Console c;
  SelectMode(c, GetParam(), 0, 0);
  SetColour(c, 14);
  SetTextPosition(c, 2, 3);
  WriteText(c, "Go!", false);
  const std::string row = ReadScreenText(c, 2);
  ASSERT_EQ(static_cast<int>(row.size()), c.display.columns);
  EXPECT_EQ(row, "  Go!" + std::string(static_cast<size_t>(c.display.columns - 5), ' '));
  EXPECT_EQ(ReadScreenText(c, 1), std::string(static_cast<size_t>(c.display.columns), ' '));
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenTextTest, ::testing::Values(0, 7, 8),
                         [](const ::testing::TestParamInfo<int>& each) {
                           return "Mode" + std::to_string(each.param);
                         });

TEST(ScreenText, AGraphicsCellThatIsNoGlyphInOneColourReadsAsAQuestionMark) {
  Console c;
  SelectMode(c, 7, 0, 0);
  SetColour(c, 14);
  WriteText(c, "AAB", false);
  // One of the second A's own pixels in another colour: the A's shape, but in two colours.
  int inkX = -1;
  int inkY = -1;
  for (int y = 0; y < 8 && inkX < 0; ++y) {
    for (int x = 8; x < 16 && inkX < 0; ++x) {
      if (PixelAt(c, 0, x, y) != 0) {
        inkX = x;
        inkY = y;
      }
    }
  }
  ASSERT_GE(inkX, 0);
  DrawLine(c, inkX, inkY, inkX, inkY, 4);
  DrawLine(c, 24, 0, 24, 0, 2);  // one corner pixel in one colour: no glyph of the font
  EXPECT_EQ(ReadScreenText(c, 1).substr(0, 5), "A?B? ");
}

}  // namespace

}  // namespace merry
