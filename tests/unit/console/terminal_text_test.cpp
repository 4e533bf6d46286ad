// Outside text printed to a terminal: control characters and invalid UTF-8 come out escaped, so
// a file name or a link's target can neither clear the screen nor set the terminal's title.
#include <gtest/gtest.h>

#include <string>

#include "console/terminal_text.h"

namespace merry {

namespace {

struct Case {
  std::string outside;
  std::string shown;
};

TEST(TerminalTextTest, ControlCharactersAndBrokenUtf8ShowEscaped) {
  const Case cases[] = {
      {"Tetris", "Tetris"},
      {"\x1b[2Jclear.desktop", "\\x1b[2Jclear.desktop"},
      {"/tmp/\x1b]0;OWNED\a", "/tmp/\\x1b]0;OWNED\\x07"},
      {"two\nlines\r", "two\\x0alines\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\xc2\\x9b2J"},                                             // CSI as a C1 character
      {"Pok\xc3\xa9mon \xe2\x84\xa2", "Pok\xc3\xa9mon \xe2\x84\xa2"},  // é and ™ are text
      {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},                      // not UTF-8
      {"cut \xe2\x84", "cut \\xe2\\x84"},                              // a sequence cut short
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"C:\\GAMEDIR\\GAME.EXE", "C:\\GAMEDIR\\GAME.EXE"},  // an ordinary backslash stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextForTerminal(c.outside), c.shown) << c.shown;
  }
}

}  // namespace

}  // namespace merry
