// The desktop's application entries read as key files, the games among them, and the decision
// for each game found whether the catalogue takes it.
#include "launcher/desktop_entries.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "console/code_page.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kMainGroup = "Desktop Entry";
// Folders below an applications folder deeper than this are not looked through: enough for any
// real menu, and an end to a walk through folder links that lead back up.
constexpr int kMaxFolderDepth = 16;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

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

// The Unicode characters of UTF-8 text; nothing for bytes that are no UTF-8.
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

bool IsTrue(const DesktopEntry& entry, std::string_view key) {
  const auto found = entry.keys.find(key);
  if (found == entry.keys.end()) return false;
  const std::string_view value = Trimmed(found->second);
  return value == "true" || value == "1";
}

std::optional<std::string> StringValue(const DesktopEntry& entry, std::string_view key) {
  const auto found = entry.keys.find(key);
  if (found == entry.keys.end()) return std::nullopt;
  return UnescapeValue(found->second);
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

// --- Finding the games ---

namespace {

void AddFolder(std::vector<fs::path>& folders, std::string_view base) {
  const fs::path path{std::string(base)};
  if (path.is_absolute()) folders.push_back(path / "applications");
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether the program TryExec names is there: an executable file by its path, or on the search
// path.
bool ProgramIsThere(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  std::string_view searchPath = Environment("PATH");
  while (!searchPath.empty()) {
    const size_t colon = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, colon);
    const std::string candidate =
        (folder.empty() ? std::string(".") : std::string(folder)) + "/" + program;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) break;
    searchPath.remove_prefix(colon + 1);
  }
  return false;
}

// The desktop-file ID of a file below an applications folder: its path there with '-' for '/'.
std::string DesktopFileId(const fs::path& relative) {
  std::string id = relative.generic_string();
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

// Every .desktop file below `folder`, by its path there, in the order of their paths, so that of
// two files giving one ID the same one always counts.
void CollectEntryFiles(const fs::path& folder, const fs::path& relative, int depth,
                       std::set<fs::path>& foldersSeen, std::map<fs::path, fs::path>& files) {
  std::error_code error;
  const fs::path here = folder / relative;
  const fs::path canonical = fs::canonical(here, error);
  if (error || depth > kMaxFolderDepth || !foldersSeen.insert(canonical).second) return;
  for (fs::directory_iterator it(here, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path name = it->path().filename();
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      CollectEntryFiles(folder, relative / name, depth + 1, foldersSeen, files);
    } else if (it->is_regular_file(typeError) && name.extension() == ".desktop") {
      files.emplace(relative / name, it->path());
    }
  }
}

std::optional<std::string> FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return text;
}

bool IsShownGame(const DesktopEntry& entry) {
  if (StringValue(entry, "Type") != "Application") return false;
  if (IsTrue(entry, "Hidden") || IsTrue(entry, "NoDisplay")) return false;
  const auto categories = entry.keys.find("Categories");
  if (categories == entry.keys.end()) return false;
  const std::vector<std::string> items = ListItems(categories->second);
  if (std::find(items.begin(), items.end(), "Game") == items.end()) return false;
  const std::optional<std::string> tryExec = StringValue(entry, "TryExec");
  return !tryExec || tryExec->empty() || ProgramIsThere(*tryExec);
}

// The command line of the entry: its Exec arguments for the shell, run in the entry's Path
// folder when it names one.
void TakeCommand(const DesktopEntry& entry, InstalledGame& game) {
  const std::optional<std::string> exec = StringValue(entry, "Exec");
  const std::optional<std::string> folder = StringValue(entry, "Path");
  if (!exec || Trimmed(*exec).empty()) {
    game.fault = EntryFault::kNoCommand;
    return;
  }
  const std::optional<std::vector<std::string>> arguments = ExecArguments(*exec);
  if (!DecodeUtf8(*exec) || !arguments || (folder && !DecodeUtf8(*folder))) {
    game.fault = EntryFault::kCommandUnreadable;
    return;
  }
  if (arguments->empty()) {
    game.fault = EntryFault::kNoCommand;
    return;
  }
  game.commandLine = ShellCommandLine(*arguments);
  if (folder && !folder->empty()) {
    game.commandLine = "cd " + ShellCommandLine({*folder}) + " && " + game.commandLine;
  }
}

std::optional<InstalledGame> GameOfEntry(const DesktopEntry& entry) {
  if (!IsShownGame(entry)) return std::nullopt;
  const std::optional<std::string> name = StringValue(entry, "Name");
  if (!name) return std::nullopt;  // an entry without its name is no entry
  InstalledGame game;
  game.name = *name;
  if (!DecodeUtf8(game.name)) {
    game.fault = EntryFault::kNameNotUtf8;
  } else if (Trimmed(game.name).empty()) {
    game.fault = EntryFault::kNoName;
  } else if (IsTrue(entry, "Terminal")) {
    game.fault = EntryFault::kRunsInTerminal;
  } else {
    TakeCommand(entry, game);
  }
  return game;
}

std::string FoldedCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool ComesBefore(const InstalledGame& a, const InstalledGame& b) {
  const std::string foldedA = FoldedCase(a.name), foldedB = FoldedCase(b.name);
  if (foldedA != foldedB) return foldedA < foldedB;
  if (a.name != b.name) return a.name < b.name;
  return a.desktopFileId < b.desktopFileId;
}

}  // namespace

std::vector<fs::path> ApplicationFolders(std::string_view dataHome, std::string_view home,
                                         std::string_view dataDirs) {
  std::vector<fs::path> folders;
  if (!dataHome.empty()) {
    AddFolder(folders, dataHome);
  } else if (!home.empty()) {
    AddFolder(folders, (fs::path(std::string(home)) / ".local/share").string());
  }
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (;;) {
    const size_t colon = dataDirs.find(':');
    AddFolder(folders, dataDirs.substr(0, colon));
    if (colon == std::string_view::npos) break;
    dataDirs.remove_prefix(colon + 1);
  }
  return folders;
}

std::vector<fs::path> ApplicationFoldersOfEnvironment() {
  return ApplicationFolders(Environment("XDG_DATA_HOME"), Environment("HOME"),
                            Environment("XDG_DATA_DIRS"));
}

std::vector<InstalledGame> FindInstalledGames(const std::vector<fs::path>& folders) {
  std::set<std::string> idsSeen;
  std::vector<InstalledGame> games;
  for (const fs::path& folder : folders) {
    std::set<fs::path> foldersSeen;
    std::map<fs::path, fs::path> files;
    CollectEntryFiles(folder, {}, 0, foldersSeen, files);
    for (const auto& [relative, path] : files) {
      std::string id = DesktopFileId(relative);
      if (!idsSeen.insert(id).second) continue;
      const std::optional<std::string> text = FileText(path);
      const std::optional<DesktopEntry> entry = text ? ReadDesktopEntry(*text) : std::nullopt;
      std::optional<InstalledGame> game = entry ? GameOfEntry(*entry) : std::nullopt;
      if (!game) continue;
      game->desktopFileId = std::move(id);
      game->sourcePath = path;
      games.push_back(std::move(*game));
    }
  }
  std::sort(games.begin(), games.end(), ComesBefore);
  return games;
}

// --- The decision for each game ---

namespace {

// The text in the PC character set, or nothing when a character has no form there (control
// characters have none that the catalogue may hold).
std::optional<std::string> InCodePage437(std::u32string_view text) {
  std::string out;
  for (const char32_t ch : text) {
    const int code = CodePage437FromUnicode(ch);
    if (code < 32 || code == 127) return std::nullopt;
    out += static_cast<char>(code);
  }
  return out;
}

struct StoredText {
  std::optional<std::string> text;  // nothing when it cannot be held
  bool tooLong = false;
};

StoredText ForField(std::string_view utf8) {
  const std::optional<std::u32string> characters = DecodeUtf8(utf8);
  if (!characters) return {};
  if (characters->size() > kFieldLength) return {std::nullopt, true};
  return {InCodePage437(*characters), false};
}

std::string_view Reason(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::kAdd:
      return {};
    case AddOutcome::kNameNotUtf8:
      return "name is not UTF-8 text";
    case AddOutcome::kNoName:
      return "no name";
    case AddOutcome::kNoCommand:
      return "no command line";
    case AddOutcome::kCommandUnreadable:
      return "command line cannot be read";
    case AddOutcome::kRunsInTerminal:
      return "runs in a terminal";
    case AddOutcome::kNameTooLong:
      return "name too long";
    case AddOutcome::kNameNotStorable:
      return "name has characters the catalogue cannot hold";
    case AddOutcome::kCommandTooLong:
      return "command too long";
    case AddOutcome::kCommandNotStorable:
      return "command has characters the catalogue cannot hold";
    case AddOutcome::kAlreadyThere:
      return "already there";
    case AddOutcome::kCatalogueFull:
      return "catalogue full";
  }
  return {};
}

AddOutcome OutcomeOfFault(EntryFault fault) {
  switch (fault) {
    case EntryFault::kNone:
      return AddOutcome::kAdd;
    case EntryFault::kNameNotUtf8:
      return AddOutcome::kNameNotUtf8;
    case EntryFault::kNoName:
      return AddOutcome::kNoName;
    case EntryFault::kNoCommand:
      return AddOutcome::kNoCommand;
    case EntryFault::kCommandUnreadable:
      return AddOutcome::kCommandUnreadable;
    case EntryFault::kRunsInTerminal:
      return AddOutcome::kRunsInTerminal;
  }
  return AddOutcome::kCommandUnreadable;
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

// The name as a terminal shows it harmlessly: control characters (C0, DEL and C1) as '?'. A name
// that is no text, or blank, gives the desktop-file ID instead.
std::string PrintableName(const InstalledGame& game) {
  const std::optional<std::u32string> characters = DecodeUtf8(game.name);
  if (!characters || Trimmed(game.name).empty()) return game.desktopFileId;
  std::string out;
  for (const char32_t ch : *characters) {
    AppendUtf8(out, ch < 32 || (ch >= 127 && ch < 0xA0) ? U'?' : ch);
  }
  return out;
}

AddOutcome Decide(const InstalledGame& game, std::span<const GameEntry> records,
                  GameEntry& record) {
  if (game.fault != EntryFault::kNone) return OutcomeOfFault(game.fault);
  const StoredText name = ForField(game.name);
  if (name.tooLong) return AddOutcome::kNameTooLong;
  if (!name.text) return AddOutcome::kNameNotStorable;
  const StoredText command = ForField(game.commandLine);
  if (command.tooLong) return AddOutcome::kCommandTooLong;
  if (!command.text) return AddOutcome::kCommandNotStorable;
  StoreField(record.name, *name.text);
  StoreField(record.commandLine, *command.text);
  const bool there = std::any_of(records.begin(), records.end(), [&](const GameEntry& held) {
    return held.name == record.name || held.commandLine == record.commandLine;
  });
  if (there) return AddOutcome::kAlreadyThere;
  if (records.size() >= static_cast<size_t>(kMaxGames)) return AddOutcome::kCatalogueFull;
  return AddOutcome::kAdd;
}

}  // namespace

std::string InstalledGameLine(const InstalledGame& game, AddOutcome outcome) {
  if (outcome == AddOutcome::kAdd) return "added: " + PrintableName(game);
  return "skipped: " + PrintableName(game) + " (" + std::string(Reason(outcome)) + ")";
}

InstalledGameDecision DecideInstalledGame(const InstalledGame& game,
                                          std::span<const GameEntry> catalogueRecords) {
  InstalledGameDecision decision;
  decision.outcome = Decide(game, catalogueRecords, decision.record);
  if (decision.outcome != AddOutcome::kAdd) decision.record = GameEntry{};
  decision.line = InstalledGameLine(game, decision.outcome);
  return decision;
}
