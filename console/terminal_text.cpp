// Escaping of outside text for a terminal: control characters and invalid UTF-8 become \xHH.
#include "console/terminal_text.h"

#include <cstddef>
#include <cstdint>

namespace merry {

namespace {

// The length of the valid UTF-8 sequence that starts at `at` (1 for ASCII), or 0 when the bytes
// there are none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or
// cut short).
size_t Utf8SequenceLength(std::string_view text, size_t at, char32_t& character) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, character = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, character = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, character = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    character = (character << 6) | (next & 0x3Fu);
  }
  if (character < minimum || character > 0x10FFFF) return 0;
  if (character >= 0xD800 && character <= 0xDFFF) return 0;
  return length;
}

bool IsControl(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    out += "\\x";
    out += kHex[code >> 4];
    out += kHex[code & 0x0Fu];
  }
}

}  // namespace

std::string TextForTerminal(std::string_view outside) {
  std::string out;
  out.reserve(outside.size());
  size_t at = 0;
  while (at < outside.size()) {
    char32_t character = 0;
    const size_t length = Utf8SequenceLength(outside, at, character);
    if (length == 0) {
      AppendEscaped(out, outside.substr(at, 1));
      at += 1;
      continue;
    }
    if (IsControl(character)) {
      AppendEscaped(out, outside.substr(at, length));
    } else {
      out.append(outside.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace merry
