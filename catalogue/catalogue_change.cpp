// Changes to the catalogue, one launcher at a time: the lock every launcher takes, the look under
// it at which file the name leads to now, the clearing of an interrupted removal's leftovers, the
// append of a game and the removal that streams the kept records to a new file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_file_io.h"
#include "console/console.h"

namespace {

// When this launcher started: a leftover older than that cannot be a file it is still writing.
const timespec kStartedAt = [] {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

// Records a removal reads and writes at a time: the memory it needs does not grow with the file.
constexpr size_t kBlockRecords = 1024;
constexpr off_t kRecordBytes = static_cast<off_t>(kRecordLength);

// The lock of a change: an exclusive flock on the folder that holds the catalogue (for a link,
// the folder of its target), which every launcher takes. A folder needs nothing created in it,
// so a catalogue in a folder that cannot be written can still be appended to under the lock, and
// launchers that reach one file through links in different folders meet at the same lock.
// Closing the folder releases it, also when the change ends in an error report.
struct ChangeLock {
  ChangeLock() = default;
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  ~ChangeLock() { Release(); }
  void Release() {
    if (folder >= 0) close(folder);
    folder = -1;
  }

  int folder = -1;
  std::string target;      // the file the catalogue's name leads to
  std::string folderPath;  // the folder that holds it
};

uint64_t ClockNow(Console& c) {
  return ClockPeriods(c);
}

// The lock is tried in steps of about 50 ms; another program's hold is told of after a second
// and given up on after ten, with nothing changed.
constexpr uint64_t kLockStep_periods = 29;
constexpr uint64_t kLockTellAfter_periods = static_cast<uint64_t>(kPeriodsPerSecond);
constexpr uint64_t kLockGiveUpAfter_periods = static_cast<uint64_t>(10 * kPeriodsPerSecond);

// 0 when the lock is taken, EWOULDBLOCK while another holds it, else the host's error number.
int TryLock(int folder) {
  int locked = 0;
  do {
    locked = flock(folder, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 ? 0 : errno;
}

// Waits for the lock through the console's pauses, never in the kernel: the screen stays as it
// is, time goes on and a quit request ends the launcher at once, nothing changed.
void TakeLock(Console& c, ChangeLock& lock) {
  const uint64_t start = ClockNow(c);
  bool told = false;
  // A link pointed elsewhere while we waited leads to another folder: lock that one instead.
  for (int moves = 0;;) {
    lock.target = CatalogueTarget();
    lock.folderPath = FolderOf(lock.target);
    lock.folder = open(lock.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.folder < 0) RaiseFileError(c, errno);
    const int failure = TryLock(lock.folder);
    if (failure == EWOULDBLOCK) {
      lock.Release();
      const uint64_t waited = ClockNow(c) - start;
      if (waited >= kLockGiveUpAfter_periods) {
        RaiseCatalogueError(c, kPermissionDenied,
                            "the lock on the folder " + lock.folderPath +
                                " was not free within 10 seconds; nothing was changed");
      }
      if (!told && waited >= kLockTellAfter_periods) {
        std::fprintf(stderr,
                     "merry20: the catalogue is locked by another program: waiting for the lock "
                     "on the folder %s\n",
                     lock.folderPath.c_str());
        told = true;
      }
      PauseForOutside(c, kLockStep_periods);
      continue;
    }
    // File systems without locks on folders (some network ones): one launcher at a time is
    // then the user's affair, as with any editor; the change itself stays whole.
    if (failure != 0 && failure != ENOLCK && failure != EOPNOTSUPP && failure != EBADF) {
      RaiseFileError(c, failure);
    }
    if (CatalogueTarget() == lock.target || ++moves == 4) return;
    lock.Release();
  }
}

// The new files of a removal: ".<target>.merry20-XXXXXX" as mkostemp makes it, a name no user
// picks for a file of their own.
constexpr std::string_view kNewFileMark = ".merry20-";

std::string NewFileTemplate(const std::string& target) {
  return FolderOf(target) + "/." + BaseOf(target) + std::string(kNewFileMark) + "XXXXXX";
}

bool IsLeftoverName(const std::string& entry, const std::string& base) {
  const std::string start = "." + base + std::string(kNewFileMark);
  if (entry.size() != start.size() + 6 || entry.compare(0, start.size(), start) != 0) return false;
  return std::all_of(entry.begin() + static_cast<long>(start.size()), entry.end(),
                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

bool OlderThanThisLauncher(const struct stat& st) {
  if (st.st_mtim.tv_sec != kStartedAt.tv_sec) return st.st_mtim.tv_sec < kStartedAt.tv_sec;
  return st.st_mtim.tv_nsec < kStartedAt.tv_nsec;
}

// Under the lock no other launcher is writing a new catalogue, so a file of that name is left
// from one that stopped half-way. Only a regular file of this user's, with no other name, older
// than this launcher goes: links, another user's files and anything else of that name stay.
void RemoveLeftovers(const ChangeLock& lock) {
  DIR* folder = opendir(lock.folderPath.c_str());
  if (folder == nullptr) return;
  const std::string base = BaseOf(lock.target);
  while (const dirent* entry = readdir(folder)) {
    if (!IsLeftoverName(entry->d_name, base)) continue;
    struct stat st {};
    if (fstatat(lock.folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        OlderThanThisLauncher(st)) {
      unlinkat(lock.folder, entry->d_name, 0);
    }
  }
  closedir(folder);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A catalogue with other names (hard links) in other folders: their launchers lock their own
// folders, and a removal's new file would take only this name. Listed and launched as always,
// but never changed.
void RefuseHardLinks(Console& c, Catalogue& catalogue, const ChangeLock& lock) {
  struct stat st {};
  if (fstat(catalogue.fileDescriptor, &st) != 0) RaiseFileError(c, errno);
  if (st.st_nlink <= 1) return;
  RaiseCatalogueError(c, kPathFileAccessError,
                      "the file has " + std::to_string(st.st_nlink) +
                          " hard links, and a change would split them; to share one catalogue, "
                          "keep one file and make the other names symbolic links to it (ln -sf " +
                          lock.target + " MERRYMKR.DAT)");
}

// Takes the lock and makes the open catalogue the file the name leads to now, open for writing
// and counted afresh: another launcher may have replaced it (a removal) or lengthened it (an add)
// since it was listed.
void BeginChange(Console& c, Catalogue& catalogue, ChangeLock& lock) {
  // Before the lock: a planted link's folder is not even locked.
  CheckCatalogueLinks(c);
  TakeLock(c, lock);
  struct stat held {};
  struct stat named {};
  const bool current = catalogue.fileDescriptor >= 0 && !catalogue.readOnly &&
                       fstat(catalogue.fileDescriptor, &held) == 0 &&
                       stat(kCatalogueFileName, &named) == 0 && SameFile(held, named);
  if (!current) {
    // A catalogue that cannot be written says so here ("Permission denied"), untouched.
    const NameOpen opened = OpenCatalogueName(c, O_RDWR | O_CREAT);
    if (opened.notCreated && opened.fd < 0) {
      RaiseCatalogueError(c, kFileNotFound,
                          "a catalogue is not made through a link that leads nowhere in a sticky "
                          "folder anyone may write to; make the file it leads to first");
    }
    if (opened.fd < 0) RaiseFileError(c, opened.error);
    AdoptCatalogueFile(c, catalogue, opened.fd);
    catalogue.readOnly = false;
  }
  RefuseHardLinks(c, catalogue, lock);
  catalogue.gameCount = CountRecords(CatalogueLength(c, catalogue));
  RemoveLeftovers(lock);
}

// Calls `visit(number, entry)` for records 1 to `count` in blocks until it gives false. Records
// wholly inside a hole of a sparse file read as zero bytes and are skipped without reading.
template <class Visit>
void ForEachRecord(Console& c, int fd, int64_t count, std::vector<GameEntry>& block, Visit visit) {
  block.resize(kBlockRecords);
  for (int64_t first = 1; first <= count;) {
    const off_t at = static_cast<off_t>(first - 1) * kRecordBytes;
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) return;  // nothing but a hole to the end
    if (data > at && data / kRecordBytes + 1 > first) {
      first = data / kRecordBytes + 1;
      continue;
    }
    const size_t records = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kBlockRecords), count - first + 1));
    std::fill_n(block.begin(), records, GameEntry{});
    if (ReadFully(fd, reinterpret_cast<char*>(block.data()), records * kRecordLength, at) < 0) {
      RaiseFileError(c, errno);
    }
    for (size_t i = 0; i < records; ++i) {
      if (!visit(first + static_cast<int64_t>(i), block[i])) return;
    }
    first += static_cast<int64_t>(records);
  }
}

bool SameRecord(const GameEntry& a, const GameEntry& b) {
  return std::memcmp(&a, &b, sizeof(GameEntry)) == 0;
}

// The record that holds the game the user chose as `number` from the list: that record while it
// still holds the listed game, else where that game has moved, 0 when it is gone or was never
// listed (a number past the list).
int64_t ChosenRecord(Console& c, Catalogue& catalogue, int number, int64_t count,
                     std::vector<GameEntry>& block) {
  if (number < 1 || static_cast<size_t>(number) > catalogue.listed.size()) return 0;
  const GameEntry wanted = catalogue.listed[static_cast<size_t>(number - 1)];
  if (number <= count) {
    ReadRecord(c, catalogue, number);
    if (SameRecord(catalogue.record, wanted)) return number;
  }
  int64_t found = 0;
  ForEachRecord(c, catalogue.fileDescriptor, count, block, [&](int64_t n, const GameEntry& e) {
    if (SameRecord(e, wanted)) found = n;
    return found == 0;
  });
  return found;
}

// The new catalogue while it is written: removed again unless it took the old one's place.
struct NewFile {
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (fd >= 0 && !renamed) {
      close(fd);
      unlink(name.c_str());
    }
  }
  int fd = -1;
  std::string name;
  bool renamed = false;
};

// Streams the records a removal keeps into the new file.
void WriteKeptRecords(Console& c, Catalogue& catalogue, int64_t count, int64_t removed,
                      const NewFile& out) {
  std::vector<GameEntry> block;
  std::vector<GameEntry> kept;
  kept.reserve(kBlockRecords);
  off_t written = 0;
  const auto flush = [&] {
    const size_t bytes = kept.size() * kRecordLength;
    if (!WriteFully(out.fd, reinterpret_cast<const char*>(kept.data()), bytes, written)) {
      RaiseFileError(c, errno);
    }
    written += static_cast<off_t>(bytes);
    kept.clear();
  };
  ForEachRecord(c, catalogue.fileDescriptor, count, block, [&](int64_t n, const GameEntry& e) {
    if (n != removed && RemovalKeeps(e)) kept.push_back(e);
    if (kept.size() == kBlockRecords) flush();
    return true;
  });
  flush();
}

}  // namespace

bool AppendGame(Console& c, Catalogue& catalogue) {
  ChangeLock lock;
  BeginChange(c, catalogue, lock);
  if (catalogue.gameCount + 1 > kMaxGames) return false;
  WriteRecord(c, catalogue, catalogue.gameCount + 1);
  ++catalogue.gameCount;
  return true;
}

void RemoveGame(Console& c, Catalogue& catalogue, int number) {
  ChangeLock lock;
  BeginChange(c, catalogue, lock);
  struct stat old {};
  if (fstat(catalogue.fileDescriptor, &old) != 0) RaiseFileError(c, errno);
  const int64_t count = RecordsInLength(static_cast<int64_t>(old.st_size));
  std::vector<GameEntry> block;
  const int64_t removed = ChosenRecord(c, catalogue, number, count, block);
  block = {};

  // The new file goes beside the file the name leads to, so that the rename replaces that file
  // (a link stays a link) and stays within one file system.
  NewFile out;
  out.name = NewFileTemplate(lock.target);
  out.fd = mkostemp(out.name.data(), O_CLOEXEC);
  if (out.fd < 0) RaiseFileError(c, errno);
  // It keeps the owner and group where the process may give them, and the access rights
  // (mkostemp gives 0600); the owner first, since a change of owner may clear set-id bits.
  if (fchown(out.fd, old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL) {
    RaiseFileError(c, errno);
  }
  if (fchmod(out.fd, old.st_mode & 07777) != 0) RaiseFileError(c, errno);
  WriteKeptRecords(c, catalogue, count, removed, out);
  if (fsync(out.fd) != 0) RaiseFileError(c, errno);
  if (rename(out.name.c_str(), lock.target.c_str()) != 0) RaiseFileError(c, errno);
  out.renamed = true;
  // From here the new file is the catalogue, also when flushing its folder fails.
  CloseCatalogue(catalogue);
  catalogue.fileDescriptor = out.fd;
  // Flushing the folder makes the rename survive a power loss; some file systems cannot (EINVAL).
  if (fsync(lock.folder) != 0 && errno != EINVAL) RaiseFileError(c, errno);
}
