// The window surface, drawn frame after frame with only what changed, shows at every frame exactly
// the picture of a full conversion of that frame (RGB of every pixel, then each output pixel
// mixed from its taps): over the menu of every background, the dialogs with their cursor, the
// text screen and the bonus game, at a window size whose fit is whole across and at one that is
// not.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bonus/bonus_game.h"
#include "console/frame.h"
#include "launcher/launcher.h"
#include "platform/headless/headless.h"
#include "platform/sdl/present/presenter.h"
#include "platform/sdl/present/scaler.h"
#include "tests/support/headless_frames.h"
#include "tests/support/test_folder.h"

namespace merry {

namespace {

using test_support::FramesOf;
using test_support::HeadlessRun;

// One output pixel of a whole-frame conversion: its column taps mixed on each of its row taps,
// then the two rows mixed.
uint32_t FullPixel(const ScaleMaps& m, const std::vector<uint32_t>& rgb, int px, int py) {
  const auto across = [&](int32_t y) {
    const auto x = static_cast<size_t>(px);
    const uint32_t* row = &rgb[static_cast<size_t>(y) * static_cast<size_t>(m.sourceWidth)];
    return BlendPixels(row[m.columns.source[x]], row[m.columns.next[x]], m.columns.weight[x]);
  };
  const auto y = static_cast<size_t>(py);
  const int32_t first = m.rows.source[y];
  if (m.rows.weight[y] == 0) return across(first);
  return BlendPixels(across(first), across(first + 1), m.rows.weight[y]);
}

// The first pixel, as "x,y", where the surface differs from a full conversion of `f`; empty when
// none does.
std::string FirstDifference(const Frame& f, SDL_Surface* surface) {
  const RgbSize size = FrameRgbSize(f);
  std::vector<uint32_t> rgb(static_cast<size_t>(size.width * size.height));
  RenderFrameRgb(f, rgb.data());
  const ScaleMaps m = MakeScaleMaps(size.width, size.height, surface->w, surface->h);
  const PictureGeometry& g = m.picture;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const bool inside = x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
      const uint32_t want = inside ? FullPixel(m, rgb, x - g.x, y - g.y) : 0;
      if ((row[x] & 0xFFFFFFu) != want) return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

// The runs work on a catalogue of their own: in a child working in a fresh folder.
class SurfaceFramesTest : public ::testing::Test {
 protected:
  void ExpectFullPictures(const HeadlessRun& run, int width, int height) {
    test_support::CheckInFolder(folder.path(), [&] { ExpectFullPicturesHere(run, width, height); });
  }

  // Draws every frame of `run` on one surface as the window does and compares each.
  static void ExpectFullPicturesHere(const HeadlessRun& run, int width, int height) {
    const std::vector<Frame> frames = FramesOf(run);
    ASSERT_GT(frames.size(), 3u) << run.tail << " " << run.keys;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_FillRect(surface, nullptr, 0x123456);
    SurfacePresenter s;
    size_t partial = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_TRUE(DrawOnSurface(s, surface, frames[i]));
      if (!s.everything) ++partial;
      const std::string at = FirstDifference(frames[i], surface);
      ASSERT_EQ(at, "") << "frame " << i << " of tail '" << run.tail << "', keys '" << run.keys
                        << "' at " << width << "x" << height;
    }
    EXPECT_GT(partial, frames.size() / 2) << "most frames are drawn in part";
    SDL_FreeSurface(surface);
  }

  test_support::TempDirectory folder{"surface-frames"};
};

TEST_F(SurfaceFramesTest, EveryBackgroundAsAFullConversionShowsIt) {
  const char* tails[] = {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  int k = 0;
  for (const char* tail : tails) {
    const bool odd = (k++ % 2) != 0;
    ExpectFullPictures({tail, "", 1.2}, odd ? 1013 : 960, odd ? 761 : 720);
  }
}

TEST_F(SurfaceFramesTest, TheDialogsAndTheTextScreenAsAFullConversionShowThem) {
  // Adding a game with the field's cursor, taking one away, choosing one that is not there, and a
  // chosen game's text screen (its shell command fails at once).
  ExpectFullPictures({"", "<wait:0.5>AMy game<wait:0.3><Esc><wait:0.5>T1<Esc><wait:0.5>", 4.0}, 960,
                     720);
  ExpectFullPictures({"3", "<wait:0.5><Space>7<Enter><wait:0.5><Esc><wait:0.5>", 3.0}, 1013, 761);
  ExpectFullPictures(
      {"",
       "<wait:0.3>AGame<Enter>/nonexistent/command<Enter>y<Enter><wait:0.5>1<Enter>y<Enter>"
       "<wait:1>",
       4.0},
      960, 720);
}

TEST_F(SurfaceFramesTest, TheBonusGameAsAFullConversionShowsIt) {
  ExpectFullPictures({"BONUS", "<wait:0.5><Space><wait:0.5><Left><Left><Space><Right>", 4.0}, 960,
                     720);
  ExpectFullPictures({"BONUS", "<wait:0.5><Space><wait:1><Right><Space>", 3.0}, 1013, 761);
}

}  // namespace

}  // namespace merry
