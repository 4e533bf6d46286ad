// The PC character set on the screen: every code shows its code page 437 character, checked
// against the system's own code page table (iconv) through the fonts' Unicode tables; and a name
// typed with ¢, ¥ and » is stored, shown and handed to the shell as those characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../catalogue/catalogue_fixture.h"
#include "console/code_page.h"
#include "console/glyphs.h"
#include "generated/font_sources.h"
#include "tools/psf_font.h"

namespace merry {

namespace {

std::vector<PsfFont> LoadFonts(const char* sources) {
  std::vector<PsfFont> fonts;
  for (const std::string& source : SplitSources(sources)) {
    PsfFont font;
    std::string error;
    EXPECT_TRUE(LoadPsfFont(source, font, error)) << error;
    fonts.push_back(std::move(font));
  }
  return fonts;
}

std::vector<char32_t> CodePage437() {
  std::vector<char32_t> unicode;
  EXPECT_TRUE(CodePageToUnicode("IBM437", unicode));
  return unicode;
}

// The glyph of a character in the first of the fonts that has it; empty when none has.
std::vector<uint8_t> GlyphOf(const std::vector<PsfFont>& fonts, char32_t ch) {
  for (const PsfFont& font : fonts) {
    const auto found = font.glyphOf.find(ch);
    if (found != font.glyphOf.end()) return font.glyphs[found->second];
  }
  return {};
}

template <size_t Height>
void ExpectEveryCodeShowsItsCharacter(const uint8_t (&glyphs)[256][Height], const char* sources) {
  const std::vector<PsfFont> fonts = LoadFonts(sources);
  const std::vector<char32_t> unicode = CodePage437();
  ASSERT_FALSE(fonts.empty());
  ASSERT_EQ(unicode.size(), 256u);
  for (unsigned code = 0; code < 256; ++code) {
    const std::vector<uint8_t> expected = GlyphOf(fonts, unicode[code]);
    ASSERT_EQ(expected.size(), Height) << "no font has the character of code " << code;
    EXPECT_EQ(std::vector<uint8_t>(glyphs[code], glyphs[code] + Height), expected)
        << "code " << code << " (U+" << std::hex << static_cast<unsigned>(unicode[code]) << ")";
  }
}

TEST(GlyphsTest, EveryCodeOfTheGraphicsModesShowsItsCodePage437Character) {
  ExpectEveryCodeShowsItsCharacter(kGlyphs8x8, MERRY_FONTS_8X8);
}

TEST(GlyphsTest, EveryCodeOfTheTextScreenShowsItsCodePage437Character) {
  ExpectEveryCodeShowsItsCharacter(kGlyphs8x16, MERRY_FONTS_8X16);
}

TEST(GlyphsTest, TheKeyboardsTableIsTheSystemsCodePage437) {
  const std::vector<char32_t> unicode = CodePage437();
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(CodePage437FromUnicode(unicode[static_cast<size_t>(code)]), code);
    std::string expected;
    const char32_t ch = unicode[static_cast<size_t>(code)];
    if (ch < 0x800) {
      expected = {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
    } else {
      expected = {static_cast<char>(0xE0 | (ch >> 12)),
                  static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (ch & 0x3F))};
    }
    EXPECT_EQ(Utf8FromCodePage437(std::string(1, static_cast<char>(code))), expected) << code;
  }
}

// A name typed with the three characters that the Nordic font lacks.
class TypedNameTest : public catalogue_test::CatalogueTest {};

TEST_F(TypedNameTest, ANameWithCentYenAndGuillemetShowsThoseCharacters) {
  // The keyboard turns typed text into codes as the window's text events do.
  const std::u32string typed = U"5\u00A2 \u00A5 \u00BB";
  std::string codes;
  for (const char32_t ch : typed) codes += static_cast<char>(CodePage437FromUnicode(ch));
  ASSERT_EQ(codes, "5\x9b \x9d \xaf");

  WriteCatalogue("");
  ShowMenu();
  Type(codes + "<Enter>run<Enter>y<Enter>");
  AddGameDialog(c, catalogue);
  ASSERT_EQ(CatalogueOnDisk(), catalogue_test::Record(codes, "run"));
  CloseCatalogue(catalogue);
  ShowMenu();

  // The listed name, from column 9 of row 5, against the glyphs of the characters in the fonts.
  const std::vector<PsfFont> fonts = LoadFonts(MERRY_FONTS_8X8);
  for (size_t k = 0; k < typed.size(); ++k) {
    const std::vector<uint8_t> glyph = GlyphOf(fonts, typed[k]);
    ASSERT_EQ(glyph.size(), 8u);
    const int left = (9 + static_cast<int>(k) - 1) * 8, top = 4 * 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool ink = PixelAt(c, 0, left + x, top + y) != 0;
        EXPECT_EQ(ink, (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0)
            << "character " << k << " at (" << x << "," << y << ")";
      }
    }
  }
  // The shell gets the characters as they were typed.
  EXPECT_EQ(Utf8FromCodePage437(codes), "5\u00A2 \u00A5 \u00BB");
}

}  // namespace

}  // namespace merry
