// The still menu screen: the backgrounds, the frame and the captions, probed at their pixels.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "launcher/launcher.h"

namespace merry {

namespace {

class MenuScreenTest : public ::testing::Test {
 protected:
  void Draw(int16_t style) {
    SelectMode(c, 8, 0, 0);
    DrawBackground(c, style);
    DrawMenuFrame(c);
  }
  uint8_t At(int x, int y) { return PixelAt(c, 0, x, y); }
  bool BlackInside(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (At(x, y) != 0) return false;
      }
    }
    return true;
  }
  // The key bar's inside is black apart from the caption rows 21 to 23.
  bool KeyBarBlackAroundCaptions() {
    return BlackInside(11, 159, 629, 159) && BlackInside(11, 184, 629, 193);
  }
  // The text of the given cells, as the glyphs on the screen read.
  std::string Text(int row, int column, size_t length) {
    return RowText(c, row).substr(static_cast<size_t>(column - 1), length);
  }
  // The attribute of the first inked pixel of a cell, 0 if none.
  int InkOf(int row, int column) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint8_t a = At((column - 1) * 8 + x, (row - 1) * 8 + y);
        if (a != 0) return a;
      }
    }
    return 0;
  }

  Console c;
};

TEST_F(MenuScreenTest, TheFrameHasItsThreeBoxesInTheirColours) {
  Draw(0);
  EXPECT_EQ(At(10, 1), 4);
  EXPECT_EQ(At(630, 19), 4);
  EXPECT_EQ(At(320, 1), 4);
  EXPECT_EQ(At(10, 20), 2);
  EXPECT_EQ(At(630, 150), 2);
  EXPECT_EQ(At(10, 100), 2);
  EXPECT_EQ(At(10, 158), 1);
  EXPECT_EQ(At(630, 194), 1);
  EXPECT_EQ(At(320, 194), 1);
  EXPECT_TRUE(BlackInside(11, 21, 629, 149));
}

TEST_F(MenuScreenTest, TheCaptionsStandAtTheirCellsInTheirColours) {
  Draw(0);
  struct {
    int row, column, colour;
    const char* text;
  } const captions[] = {
      {21, 62, 2, "_     _    _"},
      {23, 62, 4, "T"},
      {23, 63, 1, "ake"},
      {23, 68, 4, "A"},
      {23, 69, 1, "dd"},
      {23, 73, 4, "Q"},
      {23, 74, 1, "uit"},
      {22, 5, 4, "WHATS"},
      {23, 20, 5, "IT"},
      {22, 30, 6, "GON'A"},
      {23, 45, 7, "BEEEEEE!!!!!!"},
  };
  for (const auto& caption : captions) {
    EXPECT_EQ(Text(caption.row, caption.column, std::string(caption.text).size()), caption.text);
    EXPECT_EQ(InkOf(caption.row, caption.column), caption.colour) << caption.text;
  }
  EXPECT_EQ(c.display.textColour, 7);
}

TEST_F(MenuScreenTest, WithoutAStyleTheScreenIsBlackBehindTheFrame) {
  for (const int16_t style : {int16_t{0}, int16_t{11}, int16_t{-1}, int16_t{99}}) {
    Draw(style);
    EXPECT_TRUE(BlackInside(0, 0, 9, 199)) << style;
    EXPECT_TRUE(BlackInside(631, 0, 639, 199)) << style;
    EXPECT_TRUE(BlackInside(11, 151, 629, 157)) << style;
  }
}

TEST_F(MenuScreenTest, ConcentricCirclesRunThroughTheColoursFromTheInside) {
  SelectMode(c, 8, 0, 0);
  DrawBackground(c, 1);
  // The circle of radius 5k crosses the centre row at x = 325 + 5k in colour (k mod 15) + 1.
  EXPECT_EQ(At(330, 100), 2);                   // k = 1
  EXPECT_EQ(At(395, 100), 15);                  // k = 14
  EXPECT_EQ(At(400, 100), 1);                   // k = 15
  EXPECT_EQ(At(635, 100), 3);                   // k = 62
  EXPECT_TRUE(BlackInside(10, 158, 630, 194));  // the key bar is cleared
  DrawMenuFrame(c);
  EXPECT_TRUE(BlackInside(11, 21, 629, 149));
  EXPECT_EQ(At(635, 100), 3);  // the margin keeps the circles
}

TEST_F(MenuScreenTest, TheBlueStyleFillsUpToTheKeyBarAndLeavesTheEdgesBlack) {
  Draw(2);
  EXPECT_EQ(At(0, 0), 1);
  EXPECT_EQ(At(630, 100), 2);  // the work area's outline is drawn over it
  EXPECT_EQ(At(5, 194), 1);
  EXPECT_EQ(At(631, 100), 0);
  EXPECT_EQ(At(5, 195), 0);
  EXPECT_EQ(At(320, 155), 1);
  EXPECT_TRUE(KeyBarBlackAroundCaptions());
}

struct CharacterStyle {
  int16_t style;
  int code;
};

class CharacterRowsTest : public MenuScreenTest,
                          public ::testing::WithParamInterface<CharacterStyle> {};

TEST_P(CharacterRowsTest, FillEveryRowWithTheStylesCharacterInTheRowsColour) {
  Draw(GetParam().style);
  const char code = static_cast<char>(GetParam().code);
  for (const int row : {1, 2, 15, 16, 25}) {
    EXPECT_EQ(RowText(c, row)[0], code) << "row " << row;
    EXPECT_EQ(RowText(c, row)[79], code) << "row " << row;
    if (GetParam().code != 196) {  // the horizontal line has no ink in the cell's first row
      EXPECT_EQ(InkOf(row, 1), ((row - 1) % 15) + 1) << "row " << row;
    }
  }
  EXPECT_TRUE(KeyBarBlackAroundCaptions());
  EXPECT_TRUE(BlackInside(11, 21, 629, 149));
}

INSTANTIATE_TEST_SUITE_P(Styles, CharacterRowsTest,
                         ::testing::Values(CharacterStyle{3, 3}, CharacterStyle{4, 4},
                                           CharacterStyle{5, 176}, CharacterStyle{6, 21},
                                           CharacterStyle{7, 216}, CharacterStyle{8, 196},
                                           CharacterStyle{9, 179}, CharacterStyle{10, 15}));

}  // namespace

}  // namespace merry
