// Text of desktop entries: the blanks around values, and UTF-8 read and written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace merry {

// The text without the blanks (spaces and tabs) at its two ends.
std::string_view Trimmed(std::string_view text);
// The Unicode characters of UTF-8 text; nothing for bytes that are no UTF-8 (overlong forms,
// surrogates and codes past Unicode included).
std::optional<std::u32string> DecodeUtf8(std::string_view text);
// Appends `ch` (a Unicode character) to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace merry
