// The PC character set (code page 437): the codes the screen shows and the keyboard types, and
// their Unicode equivalents for the host (typed text, command lines).
#pragma once

#include <string>
#include <string_view>

namespace merry {

// The code of a Unicode character, or -1 when the character set has none. Codes below 32 and 127
// are the control keys' and are never given for typed text.
int CodePage437FromUnicode(char32_t ch);

// Text in the PC character set as UTF-8, for the host's shell and file names.
std::string Utf8FromCodePage437(std::string_view text);

}  // namespace merry
