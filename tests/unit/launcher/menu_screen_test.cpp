// The still menu screen: the backgrounds, the frame and the captions, probed at their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "launcher/launcher.h"
#include "tests/support/screen_text.h"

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
    return test_support::ReadScreenText(c, row).substr(static_cast<size_t>(column - 1), length);
  }
  // The words of a row from `fromColumn` to the last column inside the frame's outlines (78),
  // each with the column it starts at.
  struct Word {
    int column;
    std::string text;
  };
  std::vector<Word> Words(int row, int fromColumn) {
    const std::string text = test_support::ReadScreenText(c, row).substr(0, 78);
    std::vector<Word> words;
    for (auto at = static_cast<size_t>(fromColumn - 1); at < text.size();) {
      if (text[at] == ' ') {
        ++at;
        continue;
      }
      const size_t end = std::min(text.find(' ', at), text.size());
      words.push_back({static_cast<int>(at) + 1, text.substr(at, end - at)});
      at = end;
    }
    return words;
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

// The key bar as it reads, inside its outlines (columns 3 to 78).
TEST_F(MenuScreenTest, TheKeyBarReadsAsTheMenusKeysAndTheSlogan) {
  Draw(0);
  EXPECT_EQ(test_support::ReadScreenText(c, 21).substr(2, 76),
            std::string(59, ' ') + "_     _    _     ");
  EXPECT_EQ(test_support::ReadScreenText(c, 22).substr(2, 76),
            "  WHATS" + std::string(20, ' ') + "GON'A" + std::string(44, ' '));
  EXPECT_EQ(
      test_support::ReadScreenText(c, 23).substr(2, 76),
      std::string(17, ' ') + "IT" + std::string(23, ' ') + "BEEEEEE!!!!!!    Take  Add  Quit  ");
  EXPECT_EQ(c.display.textColour, 7);
}

constexpr int kKeysFromColumn = 62;

// The menu's three keys at the right of the bar: each its word's first letter in the key colour
// under an underline of its own, the rest of the word in the bar's blue.
TEST_F(MenuScreenTest, EachKeyIsItsWordsFirstLetterUnderlinedInTheKeyColour) {
  Draw(0);
  constexpr int kKeyColour = 4, kBarColour = 1, kUnderlineColour = 2;
  std::vector<int> keyColumns, underlined;
  for (const Word& word : Words(23, kKeysFromColumn)) {
    keyColumns.push_back(word.column);
    EXPECT_EQ(InkOf(23, word.column), kKeyColour) << word.text;
    for (int n = 1; n < static_cast<int>(word.text.size()); ++n) {
      EXPECT_EQ(InkOf(23, word.column + n), kBarColour) << word.text;
    }
  }
  for (const Word& word : Words(21, 3)) {
    for (int n = 0; n < static_cast<int>(word.text.size()); ++n) {
      if (word.text[static_cast<size_t>(n)] != '_') continue;
      underlined.push_back(word.column + n);
      EXPECT_EQ(InkOf(21, word.column + n), kUnderlineColour);
    }
  }
  EXPECT_EQ(underlined, keyColumns) << "an underline under each key's letter and nowhere else";
  EXPECT_EQ(keyColumns.size(), 3u);
}

// The slogan along the two rows at the left of the keys: word by word up and down, each word in
// one colour and the next word in the next one, from red up.
TEST_F(MenuScreenTest, TheSloganGoesUpAndDownInRisingColours) {
  Draw(0);
  constexpr int kFirstColour = 4;
  std::vector<std::pair<Word, int>> slogan;  // each word with its row, in the order of columns
  for (const int row : {22, 23}) {
    for (const Word& word : Words(row, 3)) {
      if (word.column < kKeysFromColumn) slogan.emplace_back(word, row);
    }
  }
  std::sort(slogan.begin(), slogan.end(),
            [](const auto& a, const auto& b) { return a.first.column < b.first.column; });
  std::string read;
  for (size_t n = 0; n < slogan.size(); ++n) {
    const auto& [word, row] = slogan[n];
    read += (n > 0 ? " " : "") + word.text;
    EXPECT_EQ(row, n % 2 == 0 ? 22 : 23) << word.text;
    for (int at = 0; at < static_cast<int>(word.text.size()); ++at) {
      EXPECT_EQ(InkOf(row, word.column + at), kFirstColour + static_cast<int>(n)) << word.text;
    }
  }
  EXPECT_EQ(read, "WHATS IT GON'A BEEEEEE!!!!!!");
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
    EXPECT_EQ(test_support::ReadScreenText(c, row)[0], code) << "row " << row;
    EXPECT_EQ(test_support::ReadScreenText(c, row)[79], code) << "row " << row;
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
