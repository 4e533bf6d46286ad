// The decision for each installed game found whether the catalogue takes it, and the line that
// tells it.
#include <algorithm>
#include <string>
#include <utility>

#include "console/code_page.h"
#include "console/terminal_text.h"
#include "desktop/desktop_entries.h"
#include "desktop/desktop_entry_text.h"
#include "desktop/name_fold.h"

namespace merry {

namespace {

// The text in the PC character set, or nothing when a character has no form there (control
// characters have none that the catalogue may hold).
std::optional<std::string> InCodePage437(std::u32string_view text) {
  // One character without a form gives up the whole text. Nothing is folded or left out here,
  // since a command line with a changed character would run something else.
  std::string out;
  for (const char32_t ch : text) {
    const int code = CodePage437FromUnicode(ch);
    if (code < 32 || code == 127) return std::nullopt;
    // A character becomes exactly one byte, which is why ForField can measure the length in
    // characters before converting.
    out += static_cast<char>(code);
  }
  return out;
}

// Text and flag together tell three cases: text set means it fits, no text with tooLong means it
// exceeds the field, and no text without the flag means it has no form in the set. Decide
// therefore looks at tooLong first.
struct StoredText {
  std::optional<std::string> text;  // nothing when it cannot be held
  bool tooLong = false;
};

StoredText ForField(std::string_view utf8) {
  const std::optional<std::u32string> characters = DecodeUtf8(utf8);
  if (!characters) return {};
  // Characters are counted, not UTF-8 bytes: an accented e takes two bytes in UTF-8 but one in the
  // field. Exactly kFieldLength characters still fit, and a text that is both too long and not
  // storable is told as too long.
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
    case AddOutcome::kProgramIsShellOwn:
      return "its program is a word of the shell, not a program";
    case AddOutcome::kLauncherItself:
      return "the launcher itself";
    case AddOutcome::kFileTooLarge:
      return "file larger than 1 MiB, no desktop entry";
    case AddOutcome::kOutOfMemory:
      return "not enough memory to read it";
    case AddOutcome::kOthersMayWrite:
      return "another user's file, or others may write to it";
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
    case EntryFault::kProgramIsShellOwn:
      return AddOutcome::kProgramIsShellOwn;
    case EntryFault::kLauncherItself:
      return AddOutcome::kLauncherItself;
    case EntryFault::kFileTooLarge:
      return AddOutcome::kFileTooLarge;
    case EntryFault::kOutOfMemory:
      return AddOutcome::kOutOfMemory;
    case EntryFault::kOthersMayWrite:
      return AddOutcome::kOthersMayWrite;
  }
  // A value outside the enumerators ends as a skip, never as kAdd.
  return AddOutcome::kCommandUnreadable;
}

// The name as a terminal shows it harmlessly. A name that is no text, or blank, gives the
// desktop-file ID instead (a file name: any bytes but '/').
std::string PrintableName(const InstalledGame& game) {
  if (!DecodeUtf8(game.name) || Trimmed(game.name).empty()) {
    return TextForTerminal(game.desktopFileId);
  }
  return TextForTerminal(game.name);
}

// The name as the catalogue holds it: folded for a found game, exact for a typed one.
StoredText NameForField(const InstalledGame& game, bool fold) {
  if (!fold) return ForField(game.name);
  const std::optional<std::u32string> characters = DecodeUtf8(game.name);
  if (!characters) return {};
  std::optional<std::string> folded = NameInCodePage437(*characters);
  // The length is taken after folding because the fold changes it: an ellipsis character grows to
  // three dots, while a trade mark sign vanishes, so a name one character over the limit may fit
  // without it.
  if (folded && folded->size() > kFieldLength) return {std::nullopt, true};
  return {std::move(folded), false};
}

// " as NAME" when the catalogue holds the name otherwise than the entry gives it.
std::string AsStored(const InstalledGame& game) {
  const std::optional<std::u32string> characters = DecodeUtf8(game.name);
  const std::optional<std::string> folded =
      characters ? NameInCodePage437(*characters) : std::nullopt;
  if (!folded) return {};
  const std::string stored = Utf8FromCodePage437(*folded);
  // The folded name goes back to UTF-8 first, so that both sides compare in the same encoding.
  // "Chess™" folds to "Chess" and gives " as Chess"; plain "Chess" gives nothing.
  return stored == game.name ? std::string() : " as " + stored;
}

// The first check that fails sets the outcome, so the order decides which reason the user reads.
// The record is already filled when kAlreadyThere or kCatalogueFull is returned; both callers
// clear it for an outcome other than kAdd.
AddOutcome Decide(const InstalledGame& game, std::span<const GameEntry> records, bool foldName,
                  GameEntry& record) {
  if (game.fault != EntryFault::kNone) return OutcomeOfFault(game.fault);
  const StoredText name = NameForField(game, foldName);
  if (name.tooLong) return AddOutcome::kNameTooLong;
  if (!name.text) return AddOutcome::kNameNotStorable;
  const StoredText command = ForField(game.commandLine);
  if (command.tooLong) return AddOutcome::kCommandTooLong;
  if (!command.text) return AddOutcome::kCommandNotStorable;
  StoreField(record.name, *name.text);
  StoreField(record.commandLine, *command.text);
  // The comparison uses the stored forms, so a found "Chess™" matches a held "Chess". An equal
  // name or an equal command line is enough. This comes before the count, so a game already held
  // is told as such even when the catalogue is full.
  const bool there = std::any_of(records.begin(), records.end(), [&](const GameEntry& held) {
    return held.name == record.name || held.commandLine == record.commandLine;
  });
  if (there) return AddOutcome::kAlreadyThere;
  if (records.size() >= static_cast<size_t>(kMaxGames)) return AddOutcome::kCatalogueFull;
  return AddOutcome::kAdd;
}

}  // namespace

std::string InstalledGameLine(const InstalledGame& game, AddOutcome outcome) {
  if (outcome == AddOutcome::kAdd) return "added: " + PrintableName(game) + AsStored(game);
  return "skipped: " + PrintableName(game) + " (" + std::string(Reason(outcome)) + ")";
}

std::string DryRunLine(const InstalledGame& game, AddOutcome outcome) {
  std::string named = PrintableName(game);
  // The condition mirrors PrintableName: where that already fell back to the ID, the brackets
  // would show it twice. Otherwise the line reads like "would add: Chess™ [chess.desktop] as
  // Chess".
  if (!game.desktopFileId.empty() && DecodeUtf8(game.name) && !Trimmed(game.name).empty()) {
    named += " [" + TextForTerminal(game.desktopFileId) + "]";
  }
  if (outcome == AddOutcome::kAdd) return "would add: " + named + AsStored(game);
  return "would skip: " + named + " (" + std::string(Reason(outcome)) + ")";
}

namespace {

// Only ASCII letters are matched across case; the bytes of other UTF-8 characters must be equal.
// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameWithoutCase(std::string_view a, std::string_view b) {
  const auto lower = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool ChoosesGame(std::string_view word, const InstalledGame& game) {
  // Without this an empty word would choose a game whose ID is empty.
  if (word.empty()) return false;
  const std::string_view id = game.desktopFileId;
  // The ID must match in case, with or without its ending of 8 characters: "chess" chooses
  // "chess.desktop".
  if (word == id || (id.ends_with(".desktop") && word == id.substr(0, id.size() - 8))) return true;
  if (game.name.empty()) return false;
  if (SameWithoutCase(word, Trimmed(game.name))) return true;
  const std::string stored = AsStored(game);  // " as NAME"
  // Skipping the 4 characters of " as " leaves the folded name, so "chess" also chooses "Chess™".
  return !stored.empty() && SameWithoutCase(word, std::string_view(stored).substr(4));
}

// Duplicates are sought only among the records passed in, so two found games with one name are
// told apart from new ones only if the first one's record is in the span when the second is
// decided.
InstalledGameDecision DecideInstalledGame(const InstalledGame& game,
                                          std::span<const GameEntry> catalogueRecords) {
  InstalledGameDecision decision;
  decision.outcome = Decide(game, catalogueRecords, true, decision.record);
  if (decision.outcome != AddOutcome::kAdd) decision.record = GameEntry{};
  decision.line = InstalledGameLine(game, decision.outcome);
  return decision;
}

// With no records passed, a typed game is not compared with the catalogue here, and the line stays
// unset. Its name is not folded, so "Chess™" gives kNameNotStorable where a found game would be
// stored as "Chess".
InstalledGameDecision DecideTypedGame(const InstalledGame& game) {
  InstalledGameDecision decision;
  decision.outcome = Decide(game, {}, false, decision.record);
  if (decision.outcome != AddOutcome::kAdd) decision.record = GameEntry{};
  return decision;
}

}  // namespace merry
