// Text of desktop entries: the blanks around values, and UTF-8 read and written.
#include "desktop/desktop_entry_text.h"

#include <array>
#include <cstddef>

namespace merry {

namespace {

constexpr std::string_view kBlanks = " \t";

// The length of the UTF-8 sequence a byte starts, 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // a continuation byte, or the start of an overlong form
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF5 ? 4 : 0;
}

// The character of the sequence of `length` bytes at the start of `bytes`, or nothing when they
// are no UTF-8 (overlong forms, surrogates and codes past Unicode included).
std::optional<char32_t> DecodeSequence(std::string_view bytes, size_t length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (length == 1) return lead;
  char32_t ch = lead & (0x7Fu >> length);
  for (size_t n = 1; n < length; ++n) {
    const auto next = static_cast<unsigned char>(bytes[n]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (next & 0x3Fu);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (ch < smallest || (ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF) return std::nullopt;
  return ch;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t k = 0; k < text.size();) {
    const size_t length = SequenceLength(static_cast<unsigned char>(text[k]));
    if (length == 0 || k + length > text.size()) return std::nullopt;
    const std::optional<char32_t> ch = DecodeSequence(text.substr(k), length);
    if (!ch) return std::nullopt;
    out += *ch;
    k += length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
    return;
  }
  constexpr std::array<char32_t, 4> kLeads = {0, 0xC0, 0xE0, 0xF0};
  const size_t continuations = ch < 0x800 ? 1 : ch < 0x10000 ? 2 : 3;
  out += static_cast<char>(kLeads[continuations] | (ch >> (6 * continuations)));
  for (size_t n = continuations; n-- > 0;) {
    out += static_cast<char>(0x80u | ((ch >> (6 * n)) & 0x3Fu));
  }
}

}  // namespace merry
