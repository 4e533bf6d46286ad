// The catalogue file on its own: opened on a folder's descriptor and a name, read, appended to and
// rewritten without a game, one launcher at a time. Nothing here draws, reads keys or ends the
// program: every failure comes back as a value, so that the dialogs and a command-line front can
// each report it in their own way.
#pragma once

#include <fcntl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace merry {

inline constexpr int kMaxGames = 12;
inline constexpr size_t kFieldLength = 30;
inline constexpr size_t kRecordLength = 60;
inline constexpr char kCatalogueFileName[] = "MERRYMKR.DAT";

// One record of the catalogue file, exactly as it lies on disk: blank-padded, no terminator.
struct GameEntry {
  std::array<char, kFieldLength> name{};
  std::array<char, kFieldLength> commandLine{};  // handed to the shell as it stands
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

// The record count of a file of `length_bytes` bytes: length / 60.0, rounded half to even.
int CountRecords(int64_t length_bytes);
// The same count without the bound of an int: every record the length implies.
int64_t RecordsInLength(int64_t length_bytes);
// Copies at most 30 characters of `text` into `field` and fills the rest with blanks.
void StoreField(std::array<char, kFieldLength>& field, std::string_view text);
std::string FieldText(const std::array<char, kFieldLength>& field);
// Whether a removal keeps a record other than the removed one: not one that was never listed
// (name starting with code 0) nor one blank in both fields.
bool RemovalKeeps(const GameEntry& entry);

// A failure of the catalogue file: the error number of the launcher's error report (53 "File not
// found", 70 "Permission denied", 75 "Path/File access error", ...) and the line standard error
// gets (the catalogue's name and the problem). `quit` is a lock wait ended by its caller.
struct CatalogueError {
  int number = 0;  // 0: no error
  std::string detail;
  bool quit = false;
  bool lockBusy = false;  // another program held the lock for the whole bounded wait
  bool failed() const { return number != 0 || quit; }
};

// A value, or the error that stopped it.
template <class T>
struct CatalogueOutcome {
  T value{};
  CatalogueError error;
};

// How a change waits while another program holds the catalogue's lock: `nowSeconds` tells the time
// on the caller's clock, `pause` lets about `seconds` pass and gives false when the wait is to end
// (a quit request). The launcher waits through the console's clock; a program without a screen
// can sleep and look at a signal flag.
struct LockWait {
  void* context = nullptr;
  double (*nowSeconds)(void* context) = nullptr;
  bool (*pause)(void* context, double seconds) = nullptr;
};

// One try at the exclusive lock on an open lock file: 0 when taken, EWOULDBLOCK while another
// holds it, else the host's error number. The file's own is `flock`; tests put others in its place.
using TryLockFunction = int (*)(int fd);
int TryChangeLock(int fd);

// The lock is tried every 50 ms; another program's hold is told of after a second and given up
// on after ten, with nothing changed.
inline constexpr double kLockStep_seconds = 0.05;
inline constexpr double kLockTellAfter_seconds = 1.0;
inline constexpr double kLockGiveUpAfter_seconds = 10.0;
// A link pointed elsewhere while the lock was taken leads to another folder, whose lock is taken
// instead; after this many moves the change goes on under the last lock taken.
inline constexpr int kLockMovesFollowed = 4;
// Whether a lock error means the file system cannot lock files at all (some network ones):
// ENOLCK, EOPNOTSUPP, EBADF. The change then goes ahead unlocked, said once on standard error.
bool LockUnsupported(int error);

// The catalogue file of one folder. `folder` (not owned; the current directory by default) and
// `name` say where it is; the rest is its state. Closed with the object and on exec.
struct CatalogueFile {
  CatalogueFile() = default;
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;
  ~CatalogueFile();

  int folder = AT_FDCWD;
  std::string name = kCatalogueFileName;
  int fd = -1;             // -1 while closed, and for a missing catalogue that cannot be made
  bool readOnly = false;   // the catalogue, or the folder of a missing one, cannot be written
  CatalogueIdentity seen;  // the file when it was opened
  LockWait wait;           // needed by the changes
  TryLockFunction tryLock = TryChangeLock;
  bool toldUnlocked = false;  // the unlocked change has been said on standard error
};

// Opens the catalogue, following links, for reading and writing, creating it empty. One that
// cannot be written is opened for reading only, and a missing one in a folder that cannot be
// written stays missing (no records); both are `readOnly`. Anything but a regular file behind the
// name, and a link a shared folder's rule refuses, is an error.
CatalogueError OpenCatalogueFile(CatalogueFile& file);
void CloseCatalogueFile(CatalogueFile& file);
CatalogueOutcome<int64_t> CatalogueFileLength(const CatalogueFile& file);
// Record `number` (from 1); bytes beyond the end read as zeros.
CatalogueOutcome<GameEntry> ReadEntry(const CatalogueFile& file, int64_t number);
// Writes `entry` as record `number`, flushed to disk. A failed write leaves the file as long as
// it was.
CatalogueError WriteEntry(const CatalogueFile& file, int64_t number, const GameEntry& entry);
// What the name leads to now (links followed).
CatalogueIdentity IdentityOfName(const CatalogueFile& file);

// --- Changes: one launcher at a time, under the lock, on the file the name leads to now ---

struct Appended {
  bool full = false;  // twelve games already: nothing written
  int gameCount = 0;  // the records counted under the lock, the new one included
};
// Appends `entry` after the last record of the catalogue as it is now.
CatalogueOutcome<Appended> AppendEntry(CatalogueFile& file, const GameEntry& entry);

// A game as the user saw it in the list: its number there and its record.
struct SeenEntry {
  int64_t number = 0;
  GameEntry entry;
};
struct Removed {
  bool gone = false;  // the seen game was no longer there: nothing was removed or rewritten
};
// Removes the seen game (found again by its record when the file changed since it was seen) and
// every record a removal does not keep; with no game given, only those. The kept records are
// streamed to a new file beside the catalogue (beside a link's target), flushed, and renamed over
// it in one step; the new file is the open one afterwards. On an error the old file stays as it
// was.
CatalogueOutcome<Removed> RemoveEntry(CatalogueFile& file, const std::optional<SeenEntry>& seen);

}  // namespace merry
