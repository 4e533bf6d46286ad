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
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_file_io.h"
#include "catalogue/path_walk.h"
#include "console/errors.h"
#include "console/terminal_text.h"

namespace merry {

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

// The lock of a change: an exclusive flock on the lock file beside the file the name leads to
// (".<name>.merry20-lock"), which every launcher takes. The lock file is made readable and
// writable only for those who may write the catalogue, and opened for writing: a user who may
// only read the catalogue can neither open it nor hold the lock off. Launchers that reach one file
// through links in different folders meet at the same lock. Where no lock file can be made (a
// folder that cannot be written) the catalogue's own descriptor, open for writing, is locked
// instead. Closing the lock file releases it, also when the change ends in an error.
struct ChangeLock {
  ChangeLock() = default;
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  ~ChangeLock() { Release(); }
  void Release() {
    if (lockFile >= 0) close(lockFile);
    if (folder >= 0) close(folder);
    lockFile = -1;
    folder = -1;
    locked = -1;
  }

  int folder = -1;         // the folder that holds the file the name leads to
  int lockFile = -1;       // the lock file, -1 where none could be made
  int locked = -1;         // what the lock is taken on: the lock file or the catalogue
  std::string base;        // the file's name in `folder`
  std::string target;      // the file the catalogue's name leads to, as a whole path
  std::string folderPath;  // the folder that holds it
  std::string lockPath;    // what the lock is taken on, as a whole path
};

// The lock file beside a catalogue: ".<name>.merry20-lock", a name no user picks.
constexpr std::string_view kLockFileMark = ".merry20-lock";

// The lock file's mode: read and write for each of the owner, the group and the others that may
// write the catalogue (`catalogue`'s write bits), always for the one who makes it.
mode_t LockFileMode(const struct stat& catalogue) {
  const mode_t writers = catalogue.st_mode & 0222;
  return static_cast<mode_t>(writers | (writers << 1) | 0600);
}

// The open lock file's rights: those of a file just made are set; those of an older one of this
// user's are narrowed to the catalogue's of now. A regular file only.
CatalogueError GiveLockFileItsRights(const CatalogueFile& file, const ChangeLock& lock, bool made,
                                     const struct stat& catalogue) {
  const mode_t mode = LockFileMode(catalogue);
  struct stat st {};
  if (fstat(lock.lockFile, &st) != 0) return FileError(file, errno);
  if (!S_ISREG(st.st_mode)) return NotARegularFile(st, lock.lockPath);
  if (made) {
    // The catalogue's group, so that the others who write it through their group may open the
    // lock file too; then the mode asked for, whatever the umask took away.
    if (fchown(lock.lockFile, static_cast<uid_t>(-1), catalogue.st_gid) != 0 && errno != EPERM) {
      return FileError(file, errno);  // EPERM: not a member; the lock file keeps this user's
    }
    if (fchmod(lock.lockFile, mode) != 0) return FileError(file, errno);
  } else if (st.st_uid == geteuid() && (st.st_mode & 07777) != mode) {
    // Made when the catalogue had other rights (it was open to more writers, say): narrowed to
    // those of now, so that a mere reader cannot open it any longer.
    fchmod(lock.lockFile, mode);
  }
  return {};
}

// Opens (or makes) the lock file beside the target, never through a link, a regular file only.
CatalogueError OpenLockFile(const CatalogueFile& file, ChangeLock& lock) {
  const std::string name = "." + lock.base + std::string(kLockFileMark);
  lock.lockPath = lock.folderPath + (lock.folderPath == "/" ? "" : "/") + name;
  struct stat catalogue {};
  if (fstat(file.fd, &catalogue) != 0) return FileError(file, errno);
  const mode_t mode = LockFileMode(catalogue);
  const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Looked at first: opening a device or a FIFO can itself do harm or wait.
  struct stat there {};
  if (fstatat(lock.folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    return NotARegularFile(there, lock.lockPath);
  }
  bool made = true;
  int fd = -1;
  do {
    fd = openat(lock.folder, name.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = openat(lock.folder, name.c_str(), flags);
    }
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && made && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // No lock file can be made here, and none is there: the catalogue itself is locked.
    lock.locked = file.fd;
    lock.lockPath = lock.target;
    return {};
  }
  if (fd < 0 && errno == ELOOP) {
    return CatalogueProblem(file, kPermissionDenied,
                            "the lock file " + lock.lockPath +
                                " is a link, and a lock is never taken through one; nothing was "
                                "changed");
  }
  if (fd < 0 && errno == EACCES) {
    return CatalogueProblem(file, kPermissionDenied,
                            "the lock file " + lock.lockPath + " cannot be opened for writing (" +
                                std::strerror(errno) +
                                "), so the catalogue cannot be changed; nothing was changed");
  }
  if (fd < 0) return FileError(file, errno);
  lock.lockFile = fd;
  if (CatalogueError error = GiveLockFileItsRights(file, lock, made, catalogue); error.failed()) {
    return error;
  }
  lock.locked = fd;
  return {};
}

// Says once a run that a change goes ahead without the lock.
void TellUnlocked(CatalogueFile& file, const ChangeLock& lock, int failure) {
  if (file.toldUnlocked) return;
  file.toldUnlocked = true;
  std::fprintf(stderr,
               "merry20: %s cannot be locked (%s): the catalogue is changed without the lock, so "
               "a change made by another launcher at the same moment may be lost\n",
               TextForTerminal(lock.lockPath).c_str(), std::strerror(failure));
}

// Finds the file the name leads to now (walked by the links' rules), opens its folder and the
// lock file beside it.
CatalogueError FindLock(const CatalogueFile& file, ChangeLock& lock, struct stat& folder) {
  const PathWalk walk = WalkPath(file.folder, file.name);
  const std::string& refusal = walk.refusal.empty() ? walk.changeRefusal : walk.refusal;
  if (!refusal.empty()) return CatalogueProblem(file, kPermissionDenied, refusal);
  if (walk.error != 0) return FileError(file, walk.error);
  lock.folder = openat(walk.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.folder < 0 || fstat(lock.folder, &folder) != 0) return FileError(file, errno);
  lock.base = walk.last;
  lock.folderPath = PathOfOpenFolder(lock.folder);
  lock.target = lock.folderPath + (lock.folderPath == "/" ? "" : "/") + lock.base;
  return OpenLockFile(file, lock);
}

// Whether the name still leads to `base` in the folder looked at as `folder`.
bool LeadsToSamePlace(const CatalogueFile& file, const std::string& base,
                      const struct stat& folder) {
  const PathWalk walk = WalkPath(file.folder, file.name);
  struct stat now {};
  return walk.refusal.empty() && walk.error == 0 && walk.last == base &&
         fstat(walk.folder, &now) == 0 && now.st_dev == folder.st_dev &&
         now.st_ino == folder.st_ino;
}

// Waits for the lock through the caller's pauses, never in the kernel: for the launcher the
// screen stays as it is, time goes on and a quit request ends it at once, nothing changed.
CatalogueError TakeLock(CatalogueFile& file, ChangeLock& lock) {
  const LockWait& wait = file.wait;
  const double start = wait.nowSeconds(wait.context);
  bool told = false;
  // A link pointed elsewhere while we waited leads to another folder: lock that one instead.
  for (int moves = 0;;) {
    struct stat folder {};
    if (CatalogueError error = FindLock(file, lock, folder); error.failed()) return error;
    const int failure = file.tryLock(lock.locked);
    if (failure == EWOULDBLOCK) {
      const std::string held = TextForTerminal(lock.lockPath);
      lock.Release();
      const double waited = wait.nowSeconds(wait.context) - start;
      if (waited >= kLockGiveUpAfter_seconds) {
        CatalogueError busy = CatalogueProblem(
            file, kPermissionDenied,
            "the lock on " + held + " was not free within 10 seconds; nothing was changed");
        busy.lockBusy = true;
        return busy;
      }
      if (!told && waited >= kLockTellAfter_seconds) {
        std::fprintf(stderr,
                     "merry20: the catalogue is locked by another program: waiting for the lock "
                     "on %s\n",
                     held.c_str());
        told = true;
      }
      if (!wait.pause(wait.context, kLockStep_seconds)) return {0, {}, true};
      continue;
    }
    // One launcher at a time is then the user's affair, as with any editor; the change itself
    // stays whole.
    if (failure != 0 && !LockUnsupported(failure)) return FileError(file, failure);
    if (LeadsToSamePlace(file, lock.base, folder) || ++moves == kLockMovesFollowed) {
      if (failure != 0) TellUnlocked(file, lock, failure);
      return {};
    }
    lock.Release();
  }
}

// The new files of a removal: ".<target>.merry20-XXXXXX", a name no user picks for a file of
// their own.
constexpr std::string_view kNewFileMark = ".merry20-";
constexpr size_t kNewFileRandomLetters = 6;

std::string NewFileName(const std::string& target) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::random_device source;
  std::string name = "." + BaseOf(target) + std::string(kNewFileMark);
  for (size_t i = 0; i < kNewFileRandomLetters; ++i) name += kLetters[source() % kLetters.size()];
  return name;
}

bool IsLeftoverName(const std::string& entry, const std::string& base) {
  const std::string start = "." + base + std::string(kNewFileMark);
  if (entry.size() != start.size() + kNewFileRandomLetters ||
      entry.compare(0, start.size(), start) != 0) {
    return false;
  }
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
  const int listing = openat(lock.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* folder = fdopendir(listing);
  if (folder == nullptr) {
    close(listing);
    return;
  }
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
CatalogueError RefuseHardLinks(const CatalogueFile& file, const ChangeLock& lock) {
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return FileError(file, errno);
  if (st.st_nlink <= 1) return {};
  return CatalogueProblem(file, kPathFileAccessError,
                          "the file has " + std::to_string(st.st_nlink) +
                              " hard links, and a change would split them; to share one "
                              "catalogue, keep one file and make the other names symbolic links "
                              "to it (ln -sf " +
                              lock.target + " " + file.name + ")");
}

// Makes the open catalogue the file the name leads to now, open for writing.
CatalogueError HoldCurrentFile(CatalogueFile& file) {
  struct stat held {};
  struct stat named {};
  const bool current = file.fd >= 0 && !file.readOnly && fstat(file.fd, &held) == 0 &&
                       fstatat(file.folder, file.name.c_str(), &named, 0) == 0 &&
                       SameFile(held, named);
  if (current) return {};
  // A catalogue that cannot be written says so here ("Permission denied"), untouched.
  const NameOpen opened = OpenCatalogueName(file, O_RDWR | O_CREAT);
  if (opened.refused.failed()) return opened.refused;
  if (opened.changeRefused.failed()) return opened.changeRefused;
  if (opened.notCreated && opened.fd < 0) {
    return CatalogueProblem(file, kFileNotFound,
                            "a catalogue is not made through a link that leads nowhere in a "
                            "sticky folder anyone may write to; make the file it leads to first");
  }
  if (opened.fd < 0) return FileError(file, opened.error);
  if (CatalogueError error = AdoptCatalogueFile(file, opened.fd); error.failed()) return error;
  file.readOnly = false;
  return {};
}

// Takes the lock and makes the open catalogue the file the name leads to now, open for writing
// and counted afresh: another launcher may have replaced it (a removal) or lengthened it (an add)
// since it was listed. The length is the file's, in bytes.
CatalogueOutcome<int64_t> BeginChange(CatalogueFile& file, ChangeLock& lock) {
  // Before the lock: a planted link's folder is not even locked, and a catalogue that cannot be
  // written gets no lock file beside it.
  if (CatalogueError error = CheckCatalogueLinks(file); error.failed()) return {0, error};
  if (CatalogueError error = HoldCurrentFile(file); error.failed()) return {0, error};
  if (CatalogueError error = TakeLock(file, lock); error.failed()) return {0, error};
  if (CatalogueError error = HoldCurrentFile(file); error.failed()) return {0, error};
  if (CatalogueError error = RefuseHardLinks(file, lock); error.failed()) return {0, error};
  CatalogueOutcome<int64_t> length = CatalogueFileLength(file);
  if (length.error.failed()) return length;
  RemoveLeftovers(lock);
  return length;
}

// Calls `visit(number, entry)` for records 1 to `count` in blocks until it gives false. Records
// wholly inside a hole of a sparse file read as zero bytes and are skipped without reading.
template <class Visit>
CatalogueError ForEachRecord(const CatalogueFile& file, int64_t count,
                             std::vector<GameEntry>& block, Visit visit) {
  block.resize(kBlockRecords);
  for (int64_t first = 1; first <= count;) {
    const off_t at = static_cast<off_t>(first - 1) * kRecordBytes;
    const off_t data = lseek(file.fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) return {};  // nothing but a hole to the end
    if (data > at && data / kRecordBytes + 1 > first) {
      first = data / kRecordBytes + 1;
      continue;
    }
    const size_t records = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kBlockRecords), count - first + 1));
    std::fill_n(block.begin(), records, GameEntry{});
    if (ReadFully(file.fd, reinterpret_cast<char*>(block.data()), records * kRecordLength, at) <
        0) {
      return FileError(file, errno);
    }
    for (size_t i = 0; i < records; ++i) {
      if (!visit(first + static_cast<int64_t>(i), block[i])) return {};
    }
    first += static_cast<int64_t>(records);
  }
  return {};
}

bool SameRecord(const GameEntry& a, const GameEntry& b) {
  return std::memcmp(&a, &b, sizeof(GameEntry)) == 0;
}

// The record that holds the seen game: that record while it still holds the game, else where the
// game has moved, 0 when it is gone or no game was seen.
CatalogueOutcome<int64_t> RecordOfSeen(const CatalogueFile& file,
                                       const std::optional<SeenEntry>& seen, int64_t count) {
  if (!seen) return {};
  if (seen->number >= 1 && seen->number <= count) {
    const CatalogueOutcome<GameEntry> there = ReadEntry(file, seen->number);
    if (there.error.failed()) return {0, there.error};
    if (SameRecord(there.value, seen->entry)) return {seen->number, {}};
  }
  std::vector<GameEntry> block;
  int64_t found = 0;
  const CatalogueError error =
      ForEachRecord(file, count, block, [&](int64_t n, const GameEntry& e) {
        if (SameRecord(e, seen->entry)) found = n;
        return found == 0;
      });
  return {found, error};
}

// The new catalogue while it is written: removed again unless it took the old one's place.
struct NewFile {
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (fd >= 0 && !renamed) {
      close(fd);
      unlinkat(folder, name.c_str(), 0);
    }
  }
  int folder = -1;
  int fd = -1;
  std::string name;  // in `folder`
  bool renamed = false;
};

// Makes the new file beside the target, with a name no other file has.
CatalogueError CreateNewFile(const CatalogueFile& file, const ChangeLock& lock, NewFile& out) {
  out.folder = lock.folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    out.name = NewFileName(lock.target);
    out.fd = openat(lock.folder, out.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd >= 0 || errno != EEXIST) break;
  }
  return out.fd < 0 ? FileError(file, errno) : CatalogueError{};
}

// Streams the records a removal keeps into the new file.
CatalogueError WriteKeptRecords(const CatalogueFile& file, int64_t count, int64_t removed,
                                const NewFile& out) {
  std::vector<GameEntry> block;
  std::vector<GameEntry> kept;
  kept.reserve(kBlockRecords);
  off_t written = 0;
  CatalogueError failure;
  const auto flush = [&] {
    const size_t bytes = kept.size() * kRecordLength;
    if (!WriteFully(out.fd, reinterpret_cast<const char*>(kept.data()), bytes, written)) {
      failure = FileError(file, errno);
      return false;
    }
    written += static_cast<off_t>(bytes);
    kept.clear();
    return true;
  };
  CatalogueError read = ForEachRecord(file, count, block, [&](int64_t n, const GameEntry& e) {
    if (n != removed && RemovalKeeps(e)) kept.push_back(e);
    return kept.size() < kBlockRecords || flush();
  });
  if (failure.failed()) return failure;
  if (read.failed()) return read;
  flush();
  return failure;
}

// The removal under the lock: the catalogue rewritten without the seen game. A seen game that is
// no longer there is `gone`, and nothing is rewritten.
CatalogueError RewriteWithout(CatalogueFile& file, const std::optional<SeenEntry>& seen,
                              Removed& outcome) {
  ChangeLock lock;
  if (CatalogueError error = BeginChange(file, lock).error; error.failed()) return error;
  struct stat old {};
  if (fstat(file.fd, &old) != 0) return FileError(file, errno);
  const int64_t count = RecordsInLength(static_cast<int64_t>(old.st_size));
  const CatalogueOutcome<int64_t> removed = RecordOfSeen(file, seen, count);
  if (removed.error.failed()) return removed.error;
  if (seen && removed.value == 0) {
    outcome.gone = true;
    return {};
  }

  // The new file goes beside the file the name leads to, so that the rename replaces that file
  // (a link stays a link) and stays within one file system.
  NewFile out;
  if (CatalogueError error = CreateNewFile(file, lock, out); error.failed()) return error;
  // It keeps the owner and group where the process may give them, and the access rights (it is
  // made 0600); the owner first, since a change of owner may clear set-id bits.
  if (fchown(out.fd, old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL) {
    return FileError(file, errno);
  }
  if (fchmod(out.fd, old.st_mode & 07777) != 0) return FileError(file, errno);
  if (CatalogueError error = WriteKeptRecords(file, count, removed.value, out); error.failed()) {
    return error;
  }
  if (fsync(out.fd) != 0) return FileError(file, errno);
  if (renameat(lock.folder, out.name.c_str(), lock.folder, BaseOf(lock.target).c_str()) != 0) {
    return FileError(file, errno);
  }
  out.renamed = true;
  // From here the new file is the catalogue, also when flushing its folder fails.
  CloseCatalogueFile(file);
  file.fd = out.fd;
  // Flushing the folder makes the rename survive a power loss; some file systems cannot (EINVAL).
  if (fsync(lock.folder) != 0 && errno != EINVAL) return FileError(file, errno);
  return {};
}

}  // namespace

int TryChangeLock(int fd) {
  int locked = 0;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 ? 0 : errno;
}

bool LockUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EBADF;
}

CatalogueOutcome<Appended> AppendEntry(CatalogueFile& file, const GameEntry& entry) {
  ChangeLock lock;
  const CatalogueOutcome<int64_t> length = BeginChange(file, lock);
  CatalogueOutcome<Appended> done;
  if (length.error.failed()) {
    done.error = length.error;
    return done;
  }
  done.value.gameCount = CountRecords(length.value);
  if (done.value.gameCount + 1 > kMaxGames) {
    done.value.full = true;
    return done;
  }
  done.error = WriteEntry(file, done.value.gameCount + 1, entry);
  if (!done.error.failed()) ++done.value.gameCount;
  return done;
}

CatalogueOutcome<Removed> RemoveEntry(CatalogueFile& file, const std::optional<SeenEntry>& seen) {
  CatalogueOutcome<Removed> done;
  done.error = RewriteWithout(file, seen, done.value);
  return done;
}

}  // namespace merry
