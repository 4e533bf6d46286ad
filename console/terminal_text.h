// Text from outside the launcher (file names, link targets, arguments, entries' names and
// commands) as it may be printed to a terminal: nothing in it can move the cursor, clear the
// screen or set the terminal's title.
#pragma once

#include <string>
#include <string_view>

namespace merry {

// `outside` with every control character (C0, DEL and C1) and every byte that is not part of valid
// UTF-8 shown as \xHH, one escape a byte. Printable UTF-8, backslashes included, passes unchanged:
// the line is for a person to read, never parsed back.
std::string TextForTerminal(std::string_view outside);

}  // namespace merry
