// Names of installed games folded into the PC character set. The fold is one table: what the set
// lacks and a plain form of it that it has.
#include "desktop/name_fold.h"

#include <array>
#include <cstddef>

#include "console/code_page.h"

namespace merry {

namespace {

// The base letter of each character from U+00C0 to U+017F that the set lacks, '.' where the set
// has the character itself or the character has no one-letter fold (those are in kFolds).
constexpr std::string_view kBaseLetters =
    "AAAA....E.EEIIIID.OOOO.xOUUU.Y.."   // U+00C0
    "...a............d....o..o....y.."   // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // U+0100
    "GgGgHhHhIiIiIiIiIi..JjKkkLlLlLlL"   // U+0120
    "lLlNnNnNn.NnOoOoOo..RrRrRrSsSsSs"   // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0160
static_assert(kBaseLetters.size() == 0x180 - 0xC0);

struct Fold {
  char32_t from;
  std::string_view to;  // empty: the character is dropped
};

// The other plain folds: letters written with two, quotes, dashes, blanks, and marks that a
// menu's title does without.
constexpr std::array<Fold, 39> kFolds{{
    {U'\u00DE', "Th"},  {U'\u00FE', "th"}, {U'\u0132', "IJ"}, {U'\u0133', "ij"}, {U'\u0152', "OE"},
    {U'\u0153', "oe"},  {U'\u2018', "'"},  {U'\u2019', "'"},  {U'\u201A', "'"},  {U'\u201B', "'"},
    {U'\u2032', "'"},   {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u201F', "\""},
    {U'\u2033', "\""},  {U'\u2039', "<"},  {U'\u203A', ">"},  {U'\u2010', "-"},  {U'\u2011', "-"},
    {U'\u2012', "-"},   {U'\u2013', "-"},  {U'\u2014', "-"},  {U'\u2015', "-"},  {U'\u2212', "-"},
    {U'\u2026', "..."}, {U'\u2002', " "},  {U'\u2003', " "},  {U'\u2009', " "},  {U'\u202F', " "},
    {U'\u3000', " "},   {U'\u2122', ""},   {U'\u00AE', ""},   {U'\u00A9', ""},   {U'\u2120', ""},
    {U'\u200B', ""},    {U'\u200C', ""},   {U'\u200D', ""},   {U'\uFEFF', ""},
}};

// Characters that are no letters and that a name reads without: combining accents, the
// symbols and punctuation of the general blocks, emoji and their selectors.
bool IsDroppable(char32_t ch) {
  return (ch >= 0x0300 && ch < 0x0370) || (ch >= 0x00A1 && ch < 0x00C0) ||
         (ch >= 0x2000 && ch < 0x2C00) || (ch >= 0xFE00 && ch < 0xFE10) ||
         (ch >= 0x1F000 && ch < 0x1FB00);
}

bool IsLetterOrDigit(unsigned char code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z') || (code >= 128 && code <= 165) ||
         (code >= 224 && code <= 235);
}

// Blanks at the ends, and two where a dropped character stood between, go.
std::string WithoutStrayBlanks(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::optional<std::string> NameInCodePage437(std::u32string_view name) {
  std::string out;
  bool dropped = false;
  for (const char32_t ch : name) {
    const int code = CodePage437FromUnicode(ch);
    if (code >= 32 && code != 127) {
      out += static_cast<char>(code);
      continue;
    }
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return std::nullopt;  // a control character
    if (ch >= 0xC0 && ch < 0x180 && kBaseLetters[ch - 0xC0] != '.') {
      out += kBaseLetters[ch - 0xC0];
      continue;
    }
    const Fold* fold = nullptr;
    for (const Fold& f : kFolds) {
      if (f.from == ch) fold = &f;
    }
    if (fold != nullptr) {
      out += fold->to;
      dropped = dropped || fold->to.empty() || fold->to == " ";
    } else if (IsDroppable(ch)) {
      dropped = true;
    } else {
      return std::nullopt;  // a letter of a script the set lacks: no plain fold
    }
  }
  if (dropped) out = WithoutStrayBlanks(out);
  bool readable = false;
  for (const char ch : out) readable = readable || IsLetterOrDigit(static_cast<unsigned char>(ch));
  if (!readable) return std::nullopt;
  return out;
}

}  // namespace merry
