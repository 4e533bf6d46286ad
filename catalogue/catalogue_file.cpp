// The catalogue file "MERRYMKR.DAT": opening (for reading only when it cannot be written),
// counting, record reads and writes, and the look at where the name leads now. The only file the
// program reads as games.
#include "catalogue/catalogue_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_file_io.h"
#include "catalogue/path_walk.h"
#include "console/errors.h"
#include "console/host.h"

namespace merry {

namespace {

// The folder the catalogue's name is in, as a whole path.
std::string FolderPath(const CatalogueFile& file) {
  char here[PATH_MAX];
  if (file.folder == AT_FDCWD) {
    return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string(".");
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(file.folder);
  const ssize_t length = readlink(proc.c_str(), here, sizeof here - 1);
  return length > 0 ? std::string(here, static_cast<size_t>(length)) : std::string(".");
}

// The name as the reports give it, with a link's target after it.
std::string ReportedName(const CatalogueFile& file) {
  std::string name = file.name;
  struct stat st {};
  if (fstatat(file.folder, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    name += " -> " + CatalogueTarget(file);
  }
  return name;
}

// The name of the file `fd` holds, as the reports give the catalogue's: the file that was looked
// at, whatever the name leads to by now.
std::string NameOfOpenFile(const CatalogueFile& file, int fd) {
  char held[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(proc.c_str(), held, sizeof held - 1);
  if (length <= 0) return ReportedName(file);
  const std::string path(held, static_cast<size_t>(length));
  if (path == FolderPath(file) + "/" + file.name) return file.name;
  return file.name + " -> " + path;
}

bool AllBlank(const std::array<char, kFieldLength>& field) {
  return std::all_of(field.begin(), field.end(), [](char ch) { return ch == ' '; });
}

bool CannotWrite(int errnoValue) {
  return errnoValue == EACCES || errnoValue == EROFS || errnoValue == EPERM;
}

}  // namespace

CatalogueError FileError(const CatalogueFile& file, int errnoValue) {
  return {FileErrorNumber(errnoValue), ReportedName(file) + ": " + std::strerror(errnoValue)};
}

CatalogueError CatalogueProblem(const CatalogueFile& file, int number, const std::string& problem) {
  return {number, ReportedName(file) + ": " + problem};
}

CatalogueError NotARegularFile(const struct stat& st, const std::string& name) {
  const char* what = S_ISDIR(st.st_mode)    ? nullptr
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a file";
  // A directory has the host's own words; the others are named for what they are.
  const std::string problem =
      what == nullptr ? std::strerror(EISDIR) : std::string("Not a regular file but ") + what;
  return {FileErrorNumber(EISDIR), name + ": " + problem};
}

bool WriteFully(int fd, const char* bytes, size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t done = pwrite(fd, bytes, count, offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += done;
    count -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

ssize_t ReadFully(int fd, char* bytes, size_t count, off_t offset) {
  size_t got = 0;
  while (got < count) {
    const ssize_t done = pread(fd, bytes + got, count - got, offset + static_cast<off_t>(got));
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (done == 0) break;  // the end of the file
    got += static_cast<size_t>(done);
  }
  return static_cast<ssize_t>(got);
}

CatalogueError CheckCatalogueLinks(const CatalogueFile& file) {
  const PathWalk walk = WalkPath(file.folder, file.name);
  const std::string& refusal = walk.refusal.empty() ? walk.changeRefusal : walk.refusal;
  if (refusal.empty()) return {};
  return CatalogueProblem(file, kPermissionDenied, refusal);
}

namespace {

// Opens the file the walk ended at, as no link. False when what was looked at changed meanwhile
// and the name is to be walked again.
bool OpenWalkedName(const CatalogueFile& file, const PathWalk& walk, int access, NameOpen& opened) {
  // Looked at before opening: opening a device or a FIFO can itself do harm or wait forever.
  struct stat st {};
  const bool there = fstatat(walk.folder, walk.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISLNK(st.st_mode)) {  // put there since the walk
    opened.error = ELOOP;
    return false;
  }
  if (there && !S_ISREG(st.st_mode)) {
    opened.refused = NotARegularFile(st, ReportedName(file));
    return true;
  }
  // The walk followed every link: the file is opened in the folder it ended in, as no link, so a
  // link put in its place meanwhile is walked again and meets the rules.
  int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  if (!there && (access & O_CREAT) != 0) flags |= O_EXCL;
  // Never made through a link that leads nowhere in a folder where anyone may have put it.
  opened.notCreated = !there && walk.link && walk.openFolder && (access & O_CREAT) != 0;
  if (opened.notCreated) flags &= ~O_CREAT;
  do {
    opened.fd = openat(walk.folder, walk.last.c_str(), flags, 0666);
  } while (opened.fd < 0 && errno == EINTR);
  opened.error = opened.fd < 0 ? errno : 0;
  return !((opened.error == EEXIST && !there) || opened.error == ELOOP);
}

}  // namespace

NameOpen OpenCatalogueName(const CatalogueFile& file, int access) {
  NameOpen opened;
  const bool changes = (access & O_ACCMODE) != O_RDONLY;
  for (int attempt = 0;; ++attempt) {
    const PathWalk walk = WalkPath(file.folder, file.name);
    if (!walk.refusal.empty()) {
      opened.refused = CatalogueProblem(file, kPermissionDenied, walk.refusal);
      return opened;
    }
    if (changes && !walk.changeRefusal.empty()) {
      opened.changeRefused = CatalogueProblem(file, kPermissionDenied, walk.changeRefusal);
      return opened;
    }
    if (walk.error != 0) {
      opened.error = walk.error;
      return opened;
    }
    if (OpenWalkedName(file, walk, access, opened) || attempt == 3) return opened;
  }
}

CatalogueError AdoptCatalogueFile(CatalogueFile& file, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int failure = errno;
    close(fd);
    return FileError(file, failure);
  }
  if (!S_ISREG(st.st_mode)) {  // put in the file's place between the look and the open
    const std::string name = NameOfOpenFile(file, fd);
    close(fd);
    return NotARegularFile(st, name);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  CloseCatalogueFile(file);
  file.fd = fd;
  return {};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

CatalogueIdentity IdentityOf(const struct stat& st) {
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string CatalogueTarget(const CatalogueFile& file) {
  // The folder's descriptor as a path the kernel resolves: the name is looked up in that folder.
  const std::string named = file.folder == AT_FDCWD
                                ? file.name
                                : "/proc/self/fd/" + std::to_string(file.folder) + "/" + file.name;
  char* real = realpath(named.c_str(), nullptr);
  if (real != nullptr) {
    std::string target = real;
    std::free(real);
    return target;
  }
  // A missing catalogue: a dangling link's target, or the name in its folder.
  char link[PATH_MAX];
  const ssize_t length = readlinkat(file.folder, file.name.c_str(), link, sizeof link - 1);
  std::string target = length > 0 ? std::string(link, static_cast<size_t>(length)) : file.name;
  if (target.front() != '/') target = FolderPath(file) + "/" + target;
  return target;
}

CatalogueFile::~CatalogueFile() {
  CloseCatalogueFile(*this);
}

int64_t RecordsInLength(int64_t length_bytes) {
  // length / 60 rounded to the nearest whole number, halves to the even neighbour: 90 bytes
  // count 2, 150 count 2, 30 count 0. In whole numbers, exact at any length.
  const int64_t whole = length_bytes / static_cast<int64_t>(kRecordLength);
  const int64_t rest = length_bytes % static_cast<int64_t>(kRecordLength);
  const int64_t half = static_cast<int64_t>(kRecordLength) / 2;
  return whole + (rest > half || (rest == half && whole % 2 == 1) ? 1 : 0);
}

int CountRecords(int64_t length_bytes) {
  return static_cast<int>(std::min<int64_t>(RecordsInLength(length_bytes), INT_MAX));
}

void StoreField(std::array<char, kFieldLength>& field, std::string_view text) {
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kFieldLength), field.begin());
}

std::string FieldText(const std::array<char, kFieldLength>& field) {
  return std::string(field.begin(), field.end());
}

bool RemovalKeeps(const GameEntry& entry) {
  return entry.name[0] != '\0' && !(AllBlank(entry.name) && AllBlank(entry.commandLine));
}

CatalogueError OpenCatalogueFile(CatalogueFile& file) {
  CloseCatalogueFile(file);
  file.readOnly = false;
  file.seen = {};
  NameOpen opened = OpenCatalogueName(file, O_RDWR | O_CREAT);
  if (opened.refused.failed()) return opened.refused;
  if (opened.fd < 0 &&
      (CannotWrite(opened.error) || opened.notCreated || opened.changeRefused.failed())) {
    // Read-only media, a catalogue kept by someone else, a link a change may not go through: the
    // games can still be listed and run.
    file.readOnly = true;
    opened = OpenCatalogueName(file, O_RDONLY);
    if (opened.refused.failed()) return opened.refused;
    // A missing catalogue that cannot be made here: no games, and nothing to say until a change.
    if (opened.fd < 0 && opened.error == ENOENT) return {};
  }
  if (opened.fd < 0) return FileError(file, opened.error);
  if (CatalogueError error = AdoptCatalogueFile(file, opened.fd); error.failed()) return error;
  // What the menu compares with later looks: the file as it is now, before it is counted.
  struct stat st {};
  if (fstat(file.fd, &st) == 0) file.seen = IdentityOf(st);
  return {};
}

void CloseCatalogueFile(CatalogueFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

CatalogueOutcome<int64_t> CatalogueFileLength(const CatalogueFile& file) {
  if (file.fd < 0 && file.readOnly) return {};  // missing, cannot be made
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return {0, FileError(file, errno)};
  return {static_cast<int64_t>(st.st_size), {}};
}

CatalogueOutcome<GameEntry> ReadEntry(const CatalogueFile& file, int64_t number) {
  char bytes[kRecordLength] = {};
  const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordLength);
  CatalogueOutcome<GameEntry> read;
  // Bytes past the end, and every byte of a missing catalogue, stay zero bytes.
  if (file.fd >= 0 && ReadFully(file.fd, bytes, kRecordLength, start) < 0) {
    read.error = FileError(file, errno);
    return read;
  }
  std::memcpy(&read.value, bytes, kRecordLength);
  return read;
}

CatalogueError WriteEntry(const CatalogueFile& file, int64_t number, const GameEntry& entry) {
  const CatalogueOutcome<int64_t> before = CatalogueFileLength(file);
  if (before.error.failed()) return before.error;
  const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordLength);
  char bytes[kRecordLength];
  std::memcpy(bytes, &entry, kRecordLength);
  if (!WriteFully(file.fd, bytes, kRecordLength, start) || fdatasync(file.fd) != 0) {
    const int failure = errno;
    // A record cut short by a full disk would shift the count: give the file its old length.
    if (ftruncate(file.fd, static_cast<off_t>(before.value)) == 0) fdatasync(file.fd);
    return FileError(file, failure);
  }
  return {};
}

CatalogueIdentity IdentityOfName(const CatalogueFile& file) {
  struct stat st {};
  if (fstatat(file.folder, file.name.c_str(), &st, 0) != 0) return {};
  return IdentityOf(st);
}

}  // namespace merry
