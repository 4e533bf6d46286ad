// The desktop's application entries read as key files, and their Exec lines as arguments and as
// a command line for the shell.
#include "desktop/desktop_entries.h"

#include <algorithm>
#include <set>

#include "desktop/desktop_entry_text.h"

namespace merry {

namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";

bool IsKeyCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-';
}

// A key is letters, digits and '-', optionally followed by a locale in brackets.
bool IsValidKey(std::string_view key) {
  const size_t bracket = key.find('[');
  const std::string_view base = key.substr(0, bracket);
  if (base.empty() || !std::all_of(base.begin(), base.end(), IsKeyCharacter)) return false;
  if (bracket == std::string_view::npos) return true;
  const std::string_view locale = key.substr(bracket + 1);
  return locale.size() > 1 && locale.back() == ']' &&
         locale.substr(0, locale.size() - 1).find_first_of("[]") == std::string_view::npos;
}

bool IsValidGroupName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char ch) {
    return ch == '[' || ch == ']' || (static_cast<unsigned char>(ch) < 32);
  });
}

// --- Exec lines ---

// A field code's expansion when the game is started without files, URLs or an icon: nothing.
// "%%" is a percent sign; a percent sign before anything else stays as written.
bool IsFieldCode(char ch) {
  return std::string_view("fFuUickdDnNvm").find(ch) != std::string_view::npos;
}

struct FieldCodesRemoved {
  std::string text;
  bool hadFieldCode = false;
};

FieldCodesRemoved WithoutFieldCodes(std::string_view argument) {
  FieldCodesRemoved out;
  for (size_t k = 0; k < argument.size(); ++k) {
    if (argument[k] == '%' && k + 1 < argument.size()) {
      if (argument[k + 1] == '%') {
        out.text += '%';
        ++k;
        continue;
      }
      if (IsFieldCode(argument[k + 1])) {
        out.hadFieldCode = true;
        ++k;
        continue;
      }
    }
    out.text += argument[k];
  }
  return out;
}

// Reads a double-quoted part from just after its opening quote; false when it never closes.
// Inside it a backslash makes the next " ` $ or \ literal and stays before anything else.
bool ReadDoubleQuoted(std::string_view exec, size_t& k, std::string& argument) {
  for (++k; k < exec.size(); ++k) {
    const char ch = exec[k];
    if (ch == '"') return true;
    if (ch == '\\' && k + 1 < exec.size() &&
        std::string_view("\"`$\\").find(exec[k + 1]) != std::string_view::npos) {
      argument += exec[++k];
    } else {
      argument += ch;
    }
  }
  return false;
}

// Single quotes are no part of the entry format, but entries written for the shell use them and
// the desktops run those entries as the shell reads them: everything up to the next quote.
bool ReadSingleQuoted(std::string_view exec, size_t& k, std::string& argument) {
  const size_t close = exec.find('\'', k + 1);
  if (close == std::string_view::npos) return false;
  argument.append(exec.substr(k + 1, close - k - 1));
  k = close;
  return true;
}

}  // namespace

std::string UnescapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t k = 0; k < value.size(); ++k) {
    if (value[k] != '\\' || k + 1 == value.size()) {
      out += value[k];
      continue;
    }
    switch (value[k + 1]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        continue;  // not an escape: the backslash stays, the next is read
    }
    ++k;
  }
  return out;
}

std::vector<std::string> ListItems(std::string_view value) {
  std::vector<std::string> items;
  std::string item;
  for (size_t k = 0; k < value.size(); ++k) {
    if (value[k] == '\\' && k + 1 < value.size() && value[k + 1] == ';') {
      item += ';';
      ++k;
    } else if (value[k] == '\\' && k + 1 < value.size()) {
      item.append(value.substr(k, 2));
      ++k;
    } else if (value[k] == ';') {
      items.push_back(UnescapeValue(item));
      item.clear();
    } else {
      item += value[k];
    }
  }
  if (!item.empty()) items.push_back(UnescapeValue(item));
  return items;
}

std::optional<DesktopEntry> ReadDesktopEntry(std::string_view fileText) {
  DesktopEntry entry;
  std::set<std::string, std::less<>> groups;
  bool inGroup = false, inMainGroup = false;
  std::istringstream lines{std::string(fileText)};
  for (std::string raw; std::getline(lines, raw);) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::string_view name = line.substr(1, line.size() - 2);
      if (line.size() < 3 || line.back() != ']' || !IsValidGroupName(name) ||
          !groups.emplace(name).second) {
        return std::nullopt;
      }
      inGroup = true;
      inMainGroup = name == kMainGroup;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (!IsValidKey(key)) return std::nullopt;
    if (inMainGroup) entry.keys.emplace(key, Trimmed(line.substr(equals + 1)));
  }
  if (!groups.contains(kMainGroup)) return std::nullopt;
  return entry;
}

std::optional<std::vector<std::string>> ExecArguments(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string argument;
  bool inArgument = false;
  const auto finish = [&] {
    if (!inArgument) return;
    FieldCodesRemoved done = WithoutFieldCodes(argument);
    if (!(done.hadFieldCode && done.text.empty())) arguments.push_back(std::move(done.text));
    argument.clear();
    inArgument = false;
  };
  for (size_t k = 0; k < exec.size(); ++k) {
    const char ch = exec[k];
    if (ch == ' ' || ch == '\t' || ch == '\n') {
      finish();
      continue;
    }
    inArgument = true;
    if (ch == '"') {
      if (!ReadDoubleQuoted(exec, k, argument)) return std::nullopt;
    } else if (ch == '\'') {
      if (!ReadSingleQuoted(exec, k, argument)) return std::nullopt;
    } else if (ch == '\\' && k + 1 < exec.size()) {
      argument += exec[++k];  // as the shell reads a backslash outside quotes
    } else {
      argument += ch;
    }
  }
  finish();
  return arguments;
}

namespace {

// Characters the shell takes as they stand anywhere in a word. Bytes of other scripts are
// letters to the shell too.
bool IsPlainForShell(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         std::string_view("_-./,:+@%").find(ch) != std::string_view::npos ||
         static_cast<unsigned char>(ch) >= 0x80;
}

// A word the shell reads as it stands; '=' is plain except in the first word, where the shell
// would take it for a variable's assignment.
bool NeedsNoQuotes(std::string_view argument, bool first) {
  if (argument.empty()) return false;
  return std::all_of(argument.begin(), argument.end(),
                     [first](char ch) { return IsPlainForShell(ch) || (ch == '=' && !first); });
}

}  // namespace

std::string ShellCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t n = 0; n < arguments.size(); ++n) {
    if (n > 0) line += ' ';
    const std::string& argument = arguments[n];
    if (NeedsNoQuotes(argument, n == 0)) {
      line += argument;
      continue;
    }
    line += '\'';
    for (const char ch : argument) {
      if (ch == '\'') {
        line += "'\\''";
      } else {
        line += ch;
      }
    }
    line += '\'';
  }
  return line;
}

namespace {

// The words the shell itself acts on, sorted: the reserved words and special built-ins every
// POSIX shell has, its other built-ins that no program stands in for, and those of bash and
// dash. Left out are the built-ins that are also programs doing the same (echo, printf, test, [,
// true, false, kill, pwd, time): run directly or by the shell, they behave alike.
constexpr std::string_view kShellOwnWords[] = {
    "!",       ".",        ":",      "[[",        "]]",       "alias",   "bg",      "bind",
    "break",   "builtin",  "caller", "case",      "cd",       "command", "compgen", "complete",
    "compopt", "continue", "coproc", "declare",   "dirs",     "disown",  "do",      "done",
    "elif",    "else",     "enable", "esac",      "eval",     "exec",    "exit",    "export",
    "fc",      "fg",       "fi",     "for",       "function", "getopts", "hash",    "help",
    "history", "if",       "in",     "jobs",      "let",      "local",   "logout",  "mapfile",
    "popd",    "pushd",    "read",   "readarray", "readonly", "return",  "select",  "set",
    "shift",   "shopt",    "source", "suspend",   "then",     "times",   "trap",    "type",
    "typeset", "ulimit",   "umask",  "unalias",   "unset",    "until",   "wait",    "while",
    "{",       "}",
};

}  // namespace

bool IsShellOwnWord(std::string_view word) {
  return std::binary_search(std::begin(kShellOwnWords), std::end(kShellOwnWords), word);
}

}  // namespace merry
