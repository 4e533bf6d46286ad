// The puts that cover the drawn bands: every drawn pixel is put, nothing far from them is, and
// bands are joined where that adds few pixels, across a stretch of rows and down the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/present/put_rectangles.h"

namespace merry {

namespace {

constexpr int kWidth = 960, kHeight = 720;

std::vector<uint8_t> Marked(const std::vector<SDL_Rect>& rects) {
  std::vector<uint8_t> marks(static_cast<size_t>(kWidth * kHeight), 0);
  for (const SDL_Rect& r : rects) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) marks[static_cast<size_t>(y * kWidth + x)] = 1;
    }
  }
  return marks;
}

int64_t AreaOf(const std::vector<SDL_Rect>& rects) {
  int64_t area = 0;
  for (const SDL_Rect& r : rects) area += static_cast<int64_t>(r.w) * r.h;
  return area;
}

struct CoverCase {
  std::string what;
  std::vector<SDL_Rect> drawn;  // stretches from the top down, each from left to right
  size_t puts;                  // how many rectangles cover them
};

class PutCoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(PutCoverTest, PutsEveryDrawnPixelInFewRectanglesThatAddFewPixels) {
  const CoverCase& c = GetParam();
  std::vector<SDL_Rect> cover = {{1, 2, 3, 4}};  // what was there before goes
  RectanglesToPut(c.drawn, cover);
  EXPECT_EQ(cover.size(), c.puts);
  const std::vector<uint8_t> drawn = Marked(c.drawn), put = Marked(cover);
  int64_t added = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_FALSE(drawn[i] != 0 && put[i] == 0) << "pixel " << i % kWidth << "," << i / kWidth;
    if (put[i] != 0 && drawn[i] == 0) ++added;
  }
  // Each join adds at most kPixelsOfAPut, and a join saves a put.
  const auto joins = static_cast<int64_t>(c.drawn.size() - cover.size());
  EXPECT_LE(added, joins * kPixelsOfAPut);
  // No pixel is put twice but where joined rectangles overlap, which adds as little.
  EXPECT_LE(AreaOf(cover) - AreaOf(c.drawn), joins * kPixelsOfAPut);
}

// The window's border: a column each side, through stretches cut by the words in between.
std::vector<SDL_Rect> BorderThroughWords() {
  std::vector<SDL_Rect> drawn;
  int y = 0;
  for (const int h : {4, 29, 4, 11, 7, 30}) {
    drawn.push_back({10, y, 12, h});
    if (h == 4) drawn.push_back({300, y, 96, h});  // a word's rows
    drawn.push_back({940, y, 12, h});
    y += h;
  }
  return drawn;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutCoverTest,
    ::testing::Values(
        CoverCase{"nothing", {}, 0}, CoverCase{"one band", {{10, 20, 30, 40}}, 1},
        CoverCase{"close in a stretch", {{0, 0, 12, 10}, {20, 0, 12, 10}, {40, 0, 12, 10}}, 1},
        CoverCase{"far apart in a stretch", {{0, 0, 12, 10}, {900, 0, 12, 10}}, 2},
        CoverCase{
            "a column down the stretches", {{10, 0, 12, 5}, {10, 5, 12, 7}, {10, 12, 18, 3}}, 1},
        CoverCase{"rows apart", {{10, 0, 12, 5}, {10, 6, 12, 5}}, 2},
        CoverCase{"a wide band under a narrow tall one", {{10, 0, 12, 400}, {10, 400, 900, 10}}, 2},
        CoverCase{"the border through the words", BorderThroughWords(), 5}),
    [](const ::testing::TestParamInfo<CoverCase>& param) {
      std::string name;
      for (const char ch : param.param.what) name += ch == ' ' ? '_' : ch;
      return name;
    });

}  // namespace

}  // namespace merry
