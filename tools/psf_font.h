// PC console fonts (PSF version 1 or 2, gzip-compressed or plain) with the Unicode character of
// each glyph: from the font's own Unicode table, or from the code page the font is laid out in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace merry {

struct PsfFont {
  unsigned height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // one byte a row, bit 7 the leftmost pixel
  std::map<char32_t, unsigned> glyphOf;      // Unicode character -> glyph index
};

// A font source as the build names it: "FONT" for a font with its own Unicode table, or
// "FONT=CODEPAGE" (e.g. ".../cp850-8x8.psf.gz=IBM850") for a font laid out in that code page.
// Fills `font`, or gives false with the reason in `error`.
bool LoadPsfFont(const std::string& source, PsfFont& font, std::string& error);

// The Unicode characters of the 256 codes of a code page known to the system's iconv, 0 where
// the code page has none. Gives false when iconv does not know the code page.
bool CodePageToUnicode(const std::string& codePage, std::vector<char32_t>& unicode);

// Splits a list of sources separated by ';' (a CMake list).
std::vector<std::string> SplitSources(const std::string& list);

}  // namespace merry
