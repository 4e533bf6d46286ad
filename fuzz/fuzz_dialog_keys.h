// Key streams into the menu and its dialogs on a small catalogue, checked for the ways the run
// may end and the ways the catalogue file may change: shared by the dialog-keys fuzz target and
// the regression tests that replay what it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/code_page.h"
#include "fuzz/fuzz_catalogue_list.h"
#include "launcher/launcher.h"

namespace merry {

namespace fuzz_dialog {

using fuzz_catalogue::ReadWholeFile;
using fuzz_catalogue::RecordOf;
using fuzz_catalogue::RoundedRecordCount;

// The keys a byte of the input may type: everything the menu and the field editor tell apart,
// the common ones more than once. Control characters move the text or clear the screen when a
// field shows them.
inline const std::vector<std::string>& KeyTable() {
  static const std::vector<std::string> keys = {
      // 0 to 31
      "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "y", "n", "Y", kKeyEnter, kKeyEnter,
      kKeyEsc, kKeyBackspace, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, "a", "t", "q", "A", "T", " ",
      "x", "g", std::string{'\0', ';'}, "\t", kKeyEnter,
      // 32 to 63
      "1", "1", "2", "1", "0", "y", "y", "Y", "N", "Q", kKeyEnter, kKeyEnter, kKeyEnter, kKeyEsc,
      kKeyBackspace, kKeyBackspace, "\x01", "\a", "\n", "\x0b", "\f", "\x1a", "\x1e",
      std::string{'\0', 'D'}, std::string{'\0', 'G'}, std::string{'\0', 'S'}, "a", "t", "a", "t",
      "\x1c", "\x1f"};
  return keys;
}

inline constexpr size_t kMostKeys = 400;

struct DialogRun {
  std::string catalogue;  // the catalogue file before the run
  std::vector<ScriptedKey> keys;
  uint64_t untilPeriod = 0;
};

// The catalogue's records carry '#', which no key types: a record without one was typed.
inline std::string StartRecord(int number, uint8_t kind) {
  const std::string n = std::to_string(number);
  static const char* const kPaths[] = {":", "true", "", "  :  "};
  std::string name;
  switch (kind & 3) {
    case 0:
      name = "Game#" + n;
      break;
    case 1:
      name = " Blank start#" + n;
      break;
    case 2:
      name = std::string(1, '\0') + "Hidden#" + n;
      break;
    default:
      return std::string(kRecordLength, ' ');  // as a removal leaves a record
  }
  std::string record(kRecordLength, ' ');
  record.replace(0, name.size(), name);
  const std::string path = kPaths[(kind >> 2) & 3];
  record.replace(kFieldLength, path.size(), path);
  return record;
}

// The first byte gives the number of records (0 to 13) and whether a piece of a record follows
// them; one byte a record gives its kind; every further byte is a key and its delay.
inline DialogRun DecodeInput(const uint8_t* data, size_t size) {
  DialogRun run;
  size_t at = 0;
  const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const uint8_t shape = next();
  const int records = shape % 14;
  for (int i = 1; i <= records; ++i) run.catalogue += StartRecord(i, next());
  static constexpr size_t kPieces[] = {10, 30, 31, 45};
  if (shape / 14 >= 15) {
    std::string piece = "Piece#" + std::string(45, 'z');
    run.catalogue += piece.substr(0, kPieces[shape / 14 - 15]);
  }
  const std::vector<std::string>& table = KeyTable();
  uint64_t period = SecondsToPeriods(0.2);
  while (at < size && run.keys.size() < kMostKeys) {
    const uint8_t byte = data[at++];
    period += 12 + 19 * static_cast<uint64_t>(byte >> 6);  // 12 to 69 periods
    run.keys.push_back({period, table[(byte & 63) % table.size()]});
  }
  run.untilPeriod = period + SecondsToPeriods(1);
  return run;
}

// The records 1 to `count` of a file, as the catalogue reads them.
MERRY_NOT_EXPLORED inline std::vector<std::string> Records(std::string_view bytes, int64_t count) {
  std::vector<std::string> records;
  for (int64_t n = 1; n <= count; ++n) records.push_back(RecordOf(bytes, n));
  return records;
}

MERRY_NOT_EXPLORED inline bool Typeable(std::string_view record) {
  for (char ch : record) {
    bool found = ch == ' ';
    for (const std::string& key : KeyTable()) {
      found = found || (key != kKeyEnter && key != kKeyEsc && key != kKeyBackspace &&
                        key.find(ch) != std::string::npos);
    }
    if (!found) return false;
  }
  return true;
}

// "" when the catalogue may go from `before` to `after` through one dialog: a typed game
// appended after the last record, or a removal that keeps the others in order.
MERRY_NOT_EXPLORED inline std::string CheckChange(std::string_view before, std::string_view after) {
  const int64_t count = RoundedRecordCount(before.size());
  const std::vector<std::string> old = Records(before, count);
  std::string whole;
  for (const std::string& record : old) whole += record;
  if (count < kMaxGames && after.size() == whole.size() + kRecordLength &&
      after.substr(0, whole.size()) == whole) {
    return Typeable(after.substr(whole.size())) ? "" : "an added record holds what was not typed";
  }
  for (int removed = 0; removed <= kMaxGames; ++removed) {  // 0: a number beyond the last
    std::string kept;
    for (size_t i = 0; i < old.size(); ++i) {
      const std::string& record = old[i];
      const bool gone = static_cast<int>(i + 1) == removed || record[0] == '\0' ||
                        record == std::string(kRecordLength, ' ');
      if (!gone) kept += record;
    }
    if (after == kept) return "";
  }
  return "the catalogue changed as no dialog changes it";
}

// The trimmed path of a record, as the shell is handed it.
MERRY_NOT_EXPLORED inline std::string CommandOfRecord(const std::string& record) {
  std::string path = record.substr(kFieldLength);
  const size_t first = path.find_first_not_of(' ');
  if (first == std::string::npos) return Utf8FromCodePage437("");
  return Utf8FromCodePage437(path.substr(first, path.find_last_not_of(' ') - first + 1));
}

// At most one command ran, exactly when the run asked for the restart, and it is the command
// line of a game in the catalogue `last`. Gives the rule that was broken, or "".
MERRY_NOT_EXPLORED inline std::string CheckCommandsRun(const std::vector<std::string>& commandsRun,
                                                       const HeadlessResult& result,
                                                       const std::string& last) {
  if (commandsRun.size() > 1) return "more than one command ran";
  if (result.restartRequested != (commandsRun.size() == 1)) {
    return "a game ran without the restart, or the restart came without a game";
  }
  if (commandsRun.size() == 1) {
    bool found = false;
    const int64_t count = std::min<int64_t>(RoundedRecordCount(last.size()), kMaxGames);
    for (const std::string& record : Records(last, count)) {
      found = found || CommandOfRecord(record) == commandsRun.front();
    }
    if (!found) return "the command run is no game's path";
  }
  return "";
}

// Runs the launcher with an empty command tail on the run's catalogue and keys, in virtual time,
// from the current directory. `commandsRun`, when given, holds the commands the shell was
// handed (the caller's host stands in for the shell); `outcome` gets how the run ended. Gives
// the rule that was broken, or "".
MERRY_NOT_EXPLORED inline std::string CheckDialogRun(const DialogRun& run,
                                                     const std::vector<std::string>* commandsRun,
                                                     HeadlessResult* outcome = nullptr) {
  if (!fuzz_catalogue::WriteWholeFile(kCatalogueFileName, run.catalogue)) {
    return "could not write the catalogue file";
  }
  Console c;
  Headless h;
  h.keys = run.keys;
  h.untilPeriod = run.untilPeriod;
  std::string known = run.catalogue;
  std::string broken;
  // Each dialog's change reaches the disk before the next frame: look at the file at every one.
  h.onFrame = [&](const Frame&) {
    const std::string now = ReadWholeFile(kCatalogueFileName);
    if (now == known) return;
    broken = CheckChange(known, now);
    known = now;
    if (!broken.empty()) throw StopRun{};
  };
  std::string error;
  const HeadlessResult result = RunHeadless(c, h, [&](Console& con) {
    try {
      RunLauncher(con, "");
    } catch (const BasicError& raised) {
      error = "error " + std::to_string(raised.number) + " in " + raised.where;
      throw ProgramEnd{255};
    }
  });
  if (outcome != nullptr) *outcome = result;
  if (!broken.empty()) return broken;
  if (!error.empty()) return error;
  const std::string last = ReadWholeFile(kCatalogueFileName);
  if (last != known) {
    broken = CheckChange(known, last);
    if (!broken.empty()) return broken;
  }
  if (last != run.catalogue && last.size() % kRecordLength != 0) {
    return "the catalogue is no whole number of records after a change";
  }
  if (!result.restartRequested && result.status != 0 && result.status != kStoppedStatus) {
    return "the run ended with status " + std::to_string(result.status);
  }
  if (commandsRun != nullptr) return CheckCommandsRun(*commandsRun, result, last);
  return "";
}

}  // namespace fuzz_dialog

}  // namespace merry
