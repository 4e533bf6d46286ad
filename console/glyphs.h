// The PC character set (code page 437), taken at build time from the console font packages.
#pragma once

#include <cstdint>

namespace merry {

extern const uint8_t kGlyphs8x8[256][8];    // graphics modes
extern const uint8_t kGlyphs8x16[256][16];  // the text screen; bit 7 is the leftmost pixel

}  // namespace merry
