// The game catalogue: the catalogue file of 60-byte records, the list on the menu, the field
// editor behind every prompt, and the dialogs that add, remove and choose a game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

struct Console;

inline constexpr int kMaxGames = 12;
inline constexpr size_t kFieldLength = 30;
inline constexpr size_t kRecordLength = 60;
inline constexpr char kCatalogueFileName[] = "MERRYMKR.DAT";

// One record of the catalogue file, exactly as it lies on disk: blank-padded, no terminator.
struct GameEntry {
  std::array<char, kFieldLength> name{};
  std::array<char, kFieldLength> path{};
};
static_assert(sizeof(GameEntry) == kRecordLength, "a catalogue record is 60 bytes on disk");

// What the catalogue's name led to when it was last looked at. The menu compares it with a fresh
// look to notice a change made by another launcher or by an editor.
struct CatalogueIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size_bytes = 0;
  int64_t modified_ns = 0;
  bool operator==(const CatalogueIdentity&) const = default;
};

// The catalogue for the launcher's run: the one open catalogue file, the record buffer and the
// record count. The file closes with the catalogue (also when the program ends by unwinding) and
// on exec, so neither a launched game nor the restarted launcher inherits it.
struct Catalogue {
  Catalogue() = default;
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;
  ~Catalogue();

  int fileDescriptor = -1;  // -1 while closed, and for a missing catalogue that cannot be made
  bool readOnly = false;    // the catalogue, or the folder of a missing one, cannot be written
  GameEntry record{};       // the record buffer: every read fills it, every write writes it
  int gameCount = 0;        // records in the file: its length / 60, rounded half to even
  std::vector<GameEntry> listed;  // the records the list was drawn from, by number
  CatalogueIdentity seen;         // the name's file when the list was drawn
  uint64_t lookedAt_periods = 0;  // when the menu last looked at the name
};

// --- The catalogue file ---

// The record count of a file of `length_bytes` bytes: length / 60.0, rounded half to even.
int CountRecords(int64_t length_bytes);
// The same count without the bound of `gameCount`: every record the length implies.
int64_t RecordsInLength(int64_t length_bytes);
// Copies at most 30 characters of `text` into `field` and fills the rest with blanks.
void StoreField(std::array<char, kFieldLength>& field, std::string_view text);
std::string FieldText(const std::array<char, kFieldLength>& field);
// Whether a removal keeps a record other than the removed one: not one that was never listed
// (name starting with code 0) nor one blank in both fields.
bool RemovalKeeps(const GameEntry& entry);

// Opens "MERRYMKR.DAT" in the current directory, following links, for reading and writing,
// creating it empty. A catalogue that cannot be written is opened for reading only, and a missing
// one in a folder that cannot be written stays missing (no records); both are `readOnly`.
// Anything but a regular file behind the name is refused with the error report.
void OpenCatalogue(Console& c, Catalogue& catalogue);
void CloseCatalogue(Catalogue& catalogue);
int64_t CatalogueLength(Console& c, Catalogue& catalogue);
// Reads record `number` (from 1) into the record buffer; bytes beyond the end read as zeros.
void ReadRecord(Console& c, Catalogue& catalogue, int number);
// Writes the record buffer as record `number`, flushed to disk. A failed write leaves the file
// as long as it was.
void WriteRecord(Console& c, Catalogue& catalogue, int number);
// What the catalogue's name leads to now (links followed).
CatalogueIdentity IdentityOfCatalogueName();
// True, about once a second of the time base, when the name no longer leads to the file as it
// was listed: another launcher or an editor changed it.
bool CatalogueChangedElsewhere(Console& c, Catalogue& catalogue);

// --- Changes: one launcher at a time, on the file the name leads to now ---

// Appends the record buffer after the last record of the catalogue as it is now, and counts it.
// False, with nothing written, when the catalogue already holds twelve games.
bool AppendGame(Console& c, Catalogue& catalogue);
// Removes the game listed as `number` (found again by its record when the file changed since the
// listing) and every record a removal does not keep: the kept records are streamed to a new file
// beside the catalogue (beside a link's target), flushed, and renamed over it in one step. The
// new file is the open catalogue afterwards; on an error the old one stays as it was.
void RemoveGame(Console& c, Catalogue& catalogue, int number);

// --- The list on the menu ---

// Clears the work area, opens the catalogue file (expected closed; left open), counts the
// records and writes the first twelve as the numbered list.
void ListCatalogue(Console& c, Catalogue& catalogue);

// --- The dialogs ---

// What a gamepad does in a field beyond the key texts it gives (Enter for A, Esc for B...).
struct FieldPad {
  enum Kind : uint8_t {
    kText,        // nothing more
    kGameNumber,  // up and down step the number through 1 to `games`, wrapping at both ends
    kYesNo,       // A answers y and B answers n, each followed by Enter
  };
  Kind kind = kText;
  int games = 0;  // kGameNumber: the number of listed games
};

// The single-line input: shows `text` from the current text position and edits it until Enter
// (`result` 1) or Esc (`result` 0, `text` put back as it was on entry). A pad's buttons act as
// `pad` says, each as the keys it stands for would have been typed.
void FieldEditor(Console& c, std::string& text, int16_t& result, int16_t limit, FieldPad pad = {});
// The keys a pad button stands for in such a field, given the field's text now: empty for a
// button that is taken as its own key text.
std::vector<std::string> PadFieldKeys(const TypedKey& key, const std::string& text, FieldPad pad);

// A game number's field: a pad's up and down step through the games listed.
FieldPad ListedNumberField(const Catalogue& catalogue);
// The exact game number "1" to "12" of an upper-cased number text, 0 for any other text.
int GameNumber(std::string_view numberText);
// Upper-cases the letters a to z only.
void ClearWorkArea(Console& c);
void BlankKeyBar(Console& c);
// The invalid-number message with a beep in the cleared work area, until a key; then the work
// area is cleared again.
void ShowInvalidNumber(Console& c);
// Sets the text position and writes `text` with a line end.
void WriteAt(Console& c, int row, int column, std::string_view text);

void AddGameDialog(Console& c, Catalogue& catalogue, int16_t& listChanged);
void CatalogueFullBox(Console& c);
void RemoveGameDialog(Console& c, Catalogue& catalogue, int16_t& listChanged);
void ChooseGameDialog(Console& c, Catalogue& catalogue);

inline constexpr std::string_view kInvalidNumberMessage =
    "The Game Number Typed In Was Invalid, Please Try Again.  Hit A Key..";
