// Installed games' names folded into the PC character set: a table of names and what the
// catalogue holds of them.
#include "desktop/name_fold.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/code_page.h"
#include "desktop/desktop_entry_text.h"

namespace merry {

namespace {

struct FoldCase {
  const char* name;    // UTF-8, as an entry gives it
  const char* folded;  // UTF-8 of what the catalogue holds; nullptr: refused
};

const FoldCase kFoldCases[] = {
    {"LTris", "LTris"},
    {"Caf\u00e9 \u00dc \u00bd", "Caf\u00e9 \u00dc \u00bd"},  // the set has these
    {"MAME\u2122 Arcade Emulator", "MAME Arcade Emulator"},
    {"Tux \u2122 Racer\u00ae", "Tux Racer"},
    {"\u201cQuoted\u201d \u2018Game\u2019 \u201eLow\u201f", "\"Quoted\" 'Game' \"Low\""},
    {"Space \u2013 The Game \u2014 II \u2212 1", "Space - The Game - II - 1"},
    {"Wait\u2026", "Wait..."},
    {"S\u00e3o Paulo \u00c0 \u00d5 \u00dd", "Sao Paulo A O Y"},
    {"\u00d8resund \u00f8", "Oresund o"},
    {"\u0141\u00f3d\u017a \u010ce\u0161ka \u0150r\u0171", "L\u00f3dz Ceska Oru"},
    {"\u0152uvre \u00de\u00f3r \u0133", "OEuvre Th\u00f3r ij"},
    {"Star \u2605", "Star"},
    {"\U0001F3AE Play\uFE0F", "Play"},
    {"e\u0301tude", "etude"},  // a combining accent goes, its letter stays
    {"Zero\u200bWidth", "ZeroWidth"},
    {"Em\u2003Space", "Em Space"},
    {"1942", "1942"},
    {"\u03b1 \u03c0 \u03a3", "\u03b1 \u03c0 \u03a3"},  // the set's Greek letters
    {"\u03b1 \u03bb", nullptr},                        // and one it lacks
    // Nothing readable left, or letters of a script the set lacks, or a control character.
    {"\u2605\u2605\u2605", nullptr},
    {"\u2122", nullptr},
    {"", nullptr},
    {"  ", nullptr},
    {"- . -", nullptr},
    {"\u0422\u0435\u0442\u0440\u0438\u0441", nullptr},
    {"Tetris \u30c6\u30c8\u30ea\u30b9", nullptr},
    {"Tab\there", nullptr},
    {"Esc\x1b[31m", nullptr},
    {"C1 \u0085", nullptr},
};

TEST(NameFold, GivesThePlainFormOfWhatThePcCharacterSetLacks) {
  for (const FoldCase& c : kFoldCases) {
    const std::optional<std::u32string> characters = DecodeUtf8(c.name);
    ASSERT_TRUE(characters) << c.name;
    const std::optional<std::string> folded = NameInCodePage437(*characters);
    if (c.folded == nullptr) {
      EXPECT_FALSE(folded) << c.name << " gave " << Utf8FromCodePage437(folded.value_or(""));
    } else {
      ASSERT_TRUE(folded) << c.name;
      EXPECT_EQ(Utf8FromCodePage437(*folded), c.folded) << c.name;
    }
  }
}

}  // namespace

}  // namespace merry
