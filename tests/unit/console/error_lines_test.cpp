// A game's last lines on its standard error as the text screen shows them.
#include "console/error_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merry {

namespace {

struct LinesCase {
  const char* what;
  std::string written;
  std::vector<std::string> shown;
};

// GoogleTest finds this overload through the namespace of its argument, so a failing case is named
// by its description and not by a dump of the struct's bytes.
void PrintTo(const LinesCase& l, std::ostream* out) {
  *out << l.what;
}

class LastLinesForScreenTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LastLinesForScreenTest, ShowsWhatATerminalWouldInThePcCharacterSet) {
  // Three rows of 14 columns are small enough for short inputs to overflow both: five lines keep
  // the last three, 16 characters keep the first 14.
  EXPECT_EQ(LastLinesForScreen(GetParam().written, 3, 14), GetParam().shown);
}

// In "abcdefghi\tj" the tab follows 9 characters and would reach column 16, so the width of 14
// leaves 5 blanks and drops the j. A well-formed character that the set lacks gives one question
// mark whatever its length (E2 84 A2 gives one), a broken sequence one for each byte (E2 82 gives
// two).
INSTANTIATE_TEST_SUITE_P(
    Lines, LastLinesForScreenTest,
    ::testing::Values(
        LinesCase{"one line", "no ROMs found\n", {"no ROMs found"}},
        LinesCase{"no last newline", "first\nlast", {"first", "last"}},
        LinesCase{"only the last ones", "a\nb\nc\nd\ne\n", {"c", "d", "e"}},
        LinesCase{"blank lines tell nothing", "a\n\n   \nb\n\n", {"a", "b"}},
        LinesCase{"cut to the width", "0123456789abcdef\n", {"0123456789abcd"}},
        LinesCase{"a line ended the DOS way", "missing\r\n", {"missing"}},
        LinesCase{"what a carriage return wrote over", "10%\r20%\rdone\n", {"done"}},
        LinesCase{"tabs to the next multiple of 8, within the width",
                  "a\tb\nabcdefghi\tj\n",
                  {"a       b", "abcdefghi     "}},
        LinesCase{"colour sequences left out", "\x1b[1;31merror\x1b[0m: x\n", {"error: x"}},
        LinesCase{"characters of the set", "caf\xC3\xA9 \xE2\x96\x91\n", {"caf\x82 \xB0"}},
        LinesCase{"controls and characters the set lacks",
                  "a\x07"
                  "b\x7F\xE2\x84\xA2\xC2\x85\n",
                  {"a?b???"}},
        LinesCase{"bytes that are not UTF-8", "x\xFFy\xC3\n\xE2\x82\n", {"x?y?", "??"}},
        LinesCase{"a cut sequence is not read past the line", "\xF0\x9F\n", {"??"}},
        LinesCase{"nothing written", "", {}}));

}  // namespace

}  // namespace merry
