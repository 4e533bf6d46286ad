// Names of installed games folded into the PC character set: the marks, quotes, dashes and
// accented letters it lacks, given the plain forms it has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace merry {

// The name in the PC character set, each character as it is where the set has it, otherwise as
// its plain fold: trade marks dropped, typographic quotes and dashes as ASCII, a letter with an
// accent the set lacks as its base letter, a combining accent or an emoji dropped. Nothing when a
// character is a control character or a letter with no fold (the name would no longer read as
// itself), or when no letter or digit is left. Blanks a dropped character leaves twice are one.
std::optional<std::string> NameInCodePage437(std::u32string_view name);

}  // namespace merry
