// The last lines a game wrote to its standard error, as the text screen can show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace merry {

// The last `count` lines of `written` (UTF-8, as a program writes it) that show something, in
// the PC character set, each cut to `width` cells: what a terminal would show of a line (the part
// after its last carriage return, tabs to the next multiple of 8, no colour sequences), with '?'
// for a control character, a byte that is not UTF-8 and a character the set lacks.
std::vector<std::string> LastLinesForScreen(std::string_view written, size_t count, size_t width);

}  // namespace merry
