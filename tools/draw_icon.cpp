// Build-time tool: draws the launcher's icon with the console's own operations (the concentric
// circles of the first menu background, the title's red frame and a large M of the PC font) and
// writes it as square PNG pictures of the given sizes.
// Usage: merry20-icon PREFIX SIZE... writes PREFIX-SIZE.png for each size.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/glyphs.h"
#include "launcher/launcher.h"

namespace merry {

namespace {

// A part of the 640x200 picture that is square on the 4:3 screen: a pixel there is 2.4 times as
// high as it is wide.
constexpr int kLeft = 205, kTop = 50, kWidth = 240, kHeight = 100;

void DrawIcon(Console& c) {
  SelectMode(c, 8, 0, 0);
  DrawBackground(c, 1);
  FillBox(c, kLeft + 60, kTop + 25, kLeft + 179, kTop + 74, 0);
  DrawBox(c, kLeft + 60, kTop + 25, kLeft + 179, kTop + 74, 4);
  DrawBox(c, kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1, 4);
  // The M, one font pixel a block of 12 x 5 pixels, which shows square.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((kGlyphs8x8[static_cast<unsigned char>('M')][y] & (0x80 >> x)) == 0) continue;
      const int left = kLeft + 72 + 12 * x, top = kTop + 30 + 5 * y;
      FillBox(c, left, top, left + 11, top + 4, 14);
    }
  }
}

// The icon at `size` x `size`, each picture pixel the average of the part of the drawing it
// covers (the overlap of partly covered pixels counted as a fraction).
std::vector<png_byte> Scaled(const Console& c, int size) {
  std::vector<png_byte> rgb(static_cast<size_t>(size * size * 3));
  const double sx = static_cast<double>(kWidth) / size, sy = static_cast<double>(kHeight) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      std::array<double, 3> sum{};
      double weightSum = 0;
      const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
      for (int y = static_cast<int>(y0); y < y1 && y < kHeight; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < kWidth; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const uint8_t attribute = PixelAt(c, 0, kLeft + x, kTop + y);
          const uint32_t colour = kStandardColours[c.display.palette[attribute] & 15];
          for (int k = 0; k < 3; ++k)
            sum[static_cast<size_t>(k)] += w * ((colour >> (16 - 8 * k)) & 0xFF);
          weightSum += w;
        }
      }
      for (int k = 0; k < 3; ++k) {
        rgb[static_cast<size_t>((oy * size + ox) * 3 + k)] =
            static_cast<png_byte>(std::lround(sum[static_cast<size_t>(k)] / weightSum));
      }
    }
  }
  return rgb;
}

}  // namespace

}  // namespace merry

int main(int argc, char** argv) {
  using namespace merry;
  if (argc < 3) {
    std::fprintf(stderr, "usage: merry20-icon PREFIX SIZE...\n");
    return 2;
  }
  Console c;
  DrawIcon(c);
  for (int a = 2; a < argc; ++a) {
    const int size = std::stoi(argv[a]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "merry20-icon: no icon of size %s\n", argv[a]);
      return 2;
    }
    std::vector<png_byte> rgb = Scaled(c, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    const std::string path = std::string(argv[1]) + "-" + argv[a] + ".png";
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
      std::fprintf(stderr, "merry20-icon: cannot write %s: %s\n", path.c_str(), image.message);
      return 1;
    }
  }
  return 0;
}
