// A game's last words on its standard error, made fit for the text screen.
#include "console/error_lines.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "console/code_page.h"

namespace merry {

namespace {

constexpr char kUnshown = '?';
constexpr size_t kTabStop = 8;

// The character at `at` and its length in bytes; -1 for a byte that does not start valid UTF-8.
int32_t NextCharacter(std::string_view text, size_t at, size_t& length) {
  const auto lead = static_cast<uint8_t>(text[at]);
  length = 1;
  if (lead < 0x80) return lead;
  // The bytes that follow the lead, the lead's bits, the least character of that length.
  struct Form {
    uint8_t mask;
    uint8_t lead;
    size_t more;
    int32_t least;
  };
  static constexpr Form kForms[] = {
      {0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
  const Form* form = std::find_if(std::begin(kForms), std::end(kForms),
                                  [lead](const Form& f) { return (lead & f.mask) == f.lead; });
  if (form == std::end(kForms)) return -1;
  const size_t more = form->more;
  const int32_t least = form->least;
  int32_t ch = lead & static_cast<uint8_t>(~form->mask);
  if (at + more >= text.size()) return -1;  // cut off
  for (size_t k = 1; k <= more; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | (next & 0x3F);
  }
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
  length = more + 1;
  return ch;
}

// The length of the colour or cursor sequence (ESC [ ... final byte) at `at`, else of the ESC.
size_t EscapeLength(std::string_view text, size_t at) {
  if (at + 1 >= text.size() || text[at + 1] != '[') return 1;
  size_t end = at + 2;
  while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
  return std::min(end + 1, text.size()) - at;
}

std::string ScreenLine(std::string_view line, size_t width) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t lastReturn = line.rfind('\r');
  if (lastReturn != std::string_view::npos) line.remove_prefix(lastReturn + 1);
  std::string shown;
  for (size_t at = 0; at < line.size() && shown.size() < width;) {
    if (line[at] == '\x1b') {
      at += EscapeLength(line, at);
      continue;
    }
    size_t length = 1;
    const int32_t ch = NextCharacter(line, at, length);
    at += length;
    if (ch == '\t') {
      do {
        shown += ' ';
      } while (shown.size() % kTabStop != 0 && shown.size() < width);
      continue;
    }
    const int code = ch < 0 ? -1 : CodePage437FromUnicode(static_cast<char32_t>(ch));
    shown += code < 0 ? kUnshown : static_cast<char>(code);
  }
  return shown;
}

bool ShowsSomething(const std::string& line) {
  return line.find_first_not_of(' ') != std::string::npos;
}

}  // namespace

std::vector<std::string> LastLinesForScreen(std::string_view written, size_t count, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < written.size()) {
    size_t end = written.find('\n', start);
    if (end == std::string_view::npos) end = written.size();
    std::string line = ScreenLine(written.substr(start, end - start), width);
    if (ShowsSomething(line)) lines.push_back(std::move(line));
    start = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

}  // namespace merry
