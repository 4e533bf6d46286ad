// The catalogue file "MERRYMKR.DAT": opening (for reading only when it cannot be written),
// counting, record reads and writes, and the look that notices a change made elsewhere. The only
// file the program reads as games.
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_file_io.h"
#include "console/console.h"

namespace {

// How often the menu looks at the catalogue's name: about once a second.
constexpr uint64_t kLookEvery_periods = static_cast<uint64_t>(kPeriodsPerSecond);

// The name as the reports give it, with a link's target after it.
std::string ReportedName() {
  std::string name = kCatalogueFileName;
  struct stat st {};
  if (lstat(kCatalogueFileName, &st) == 0 && S_ISLNK(st.st_mode))
    name += " -> " + CatalogueTarget();
  return name;
}

std::string CurrentFolder() {
  char here[PATH_MAX];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string(".");
}

// The name of the file `fd` holds, as the reports give the catalogue's: the file that was looked
// at, whatever the name leads to by now.
std::string NameOfOpenFile(int fd) {
  char held[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(proc.c_str(), held, sizeof held - 1);
  if (length <= 0) return ReportedName();
  const std::string path(held, static_cast<size_t>(length));
  if (path == CurrentFolder() + "/" + kCatalogueFileName) return kCatalogueFileName;
  return std::string(kCatalogueFileName) + " -> " + path;
}

[[noreturn]] void RaiseWithDetail(Console& c, int number, const std::string& detail) {
  try {
    RaiseError(c, number);
  } catch (BasicError& error) {
    error.detail = detail;
    throw;
  }
  // Without a trap RaiseError throws; the launcher never installs one.
  throw BasicError{number, "the catalogue", detail};
}

// A folder where anyone may make entries and only their owners remove them (as /tmp): a link in
// it may have been put there by another user, to lead the launcher to a file of someone else's.
bool OpenToAllAndSticky(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  std::string number = std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "user " + number;
  }
  return std::string(found->pw_name) + " (uid " + number + ")";
}

// What the walk along the links of the catalogue's name found.
struct LinkWalk {
  std::string refusal;      // why a link on the way is not followed; empty when all may be
  bool openFolder = false;  // a link on the way lies in a sticky folder anyone may write to
};

// Follows the catalogue's name link by link, with the rule the kernel applies when
// fs.protected_symlinks is on, whatever that setting is: in a sticky folder that anyone may
// write to, a link is followed only when it belongs to this user or to the folder's owner.
LinkWalk WalkLinks() {
  LinkWalk walk;
  std::string path = kCatalogueFileName;
  for (int hop = 0; hop < 40; ++hop) {  // as many as the kernel follows
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    const std::string folderPath = FolderOf(path);
    struct stat folder {};
    if (stat(folderPath.c_str(), &folder) != 0) break;
    if (OpenToAllAndSticky(folder)) {
      walk.openFolder = true;
      if (link.st_uid != geteuid() && link.st_uid != folder.st_uid) {
        const std::string shown =
            path.find('/') == std::string::npos ? CurrentFolder() + "/" + path : path;
        walk.refusal = "the link " + shown + " belongs to " + UserName(link.st_uid) +
                       " in a sticky folder anyone may write to, where a link is followed only "
                       "when it belongs to you or to the folder's owner";
        break;
      }
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) break;
    const std::string next(target, static_cast<size_t>(length));
    path = next.front() == '/' ? next : folderPath + "/" + next;
  }
  return walk;
}

// One look at the catalogue's name: what is there and how the reports name it.
struct NameLook {
  bool missing = false;   // nothing of that name
  bool dangling = false;  // a link that leads nowhere
  bool link = false;
  struct stat file {};  // what the name leads to, when it leads somewhere
  std::string name;
};

NameLook LookAtName() {
  NameLook look;
  look.name = kCatalogueFileName;
  if (lstat(kCatalogueFileName, &look.file) != 0) {
    look.missing = true;
    return look;
  }
  if (!S_ISLNK(look.file.st_mode)) return look;
  look.link = true;
  look.name += " -> " + CatalogueTarget();
  look.dangling = stat(kCatalogueFileName, &look.file) != 0;
  return look;
}

bool AllBlank(const std::array<char, kFieldLength>& field) {
  return std::all_of(field.begin(), field.end(), [](char ch) { return ch == ' '; });
}

bool CannotWrite(int errnoValue) {
  return errnoValue == EACCES || errnoValue == EROFS || errnoValue == EPERM;
}

}  // namespace

void RaiseFileError(Console& c, int errnoValue) {
  RaiseWithDetail(c, FileErrorNumber(errnoValue),
                  ReportedName() + ": " + std::strerror(errnoValue));
}

void RaiseCatalogueError(Console& c, int number, const std::string& problem) {
  RaiseWithDetail(c, number, ReportedName() + ": " + problem);
}

void RaiseNotARegularFile(Console& c, const struct stat& st, const std::string& name) {
  const char* what = S_ISDIR(st.st_mode)    ? nullptr
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a file";
  // A directory has the host's own words; the others are named for what they are.
  const std::string problem =
      what == nullptr ? std::strerror(EISDIR) : std::string("Not a regular file but ") + what;
  RaiseWithDetail(c, FileErrorNumber(EISDIR), name + ": " + problem);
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

void CheckCatalogueLinks(Console& c) {
  const LinkWalk walk = WalkLinks();
  if (!walk.refusal.empty()) RaiseCatalogueError(c, kPermissionDenied, walk.refusal);
}

NameOpen OpenCatalogueName(Console& c, int access) {
  NameOpen opened;
  for (int attempt = 0;; ++attempt) {
    const LinkWalk walk = WalkLinks();
    if (!walk.refusal.empty()) RaiseCatalogueError(c, kPermissionDenied, walk.refusal);
    const NameLook look = LookAtName();
    // Looked at before opening: opening a device or a FIFO can itself do harm or wait forever.
    if (!look.missing && !look.dangling && !S_ISREG(look.file.st_mode)) {
      RaiseNotARegularFile(c, look.file, look.name);
    }
    int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // What was no link when looked at is opened only as no link: a link put in its place
    // meanwhile is looked at again, and meets the rule above.
    if (!look.link) flags |= O_NOFOLLOW;
    if (look.missing && (access & O_CREAT) != 0) flags |= O_EXCL;
    // Never made through a link that leads nowhere in a folder where anyone may have put it.
    opened.notCreated = look.dangling && walk.openFolder && (access & O_CREAT) != 0;
    if (opened.notCreated) flags &= ~O_CREAT;
    do {
      opened.fd = open(kCatalogueFileName, flags, 0666);
    } while (opened.fd < 0 && errno == EINTR);
    opened.error = opened.fd < 0 ? errno : 0;
    const bool changedMeanwhile =
        (opened.error == EEXIST && look.missing) || (opened.error == ELOOP && !look.link);
    if (!changedMeanwhile || attempt == 3) return opened;
  }
}

void AdoptCatalogueFile(Console& c, Catalogue& catalogue, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int failure = errno;
    close(fd);
    RaiseFileError(c, failure);
  }
  if (!S_ISREG(st.st_mode)) {  // put in the file's place between the look and the open
    const std::string name = NameOfOpenFile(fd);
    close(fd);
    RaiseNotARegularFile(c, st, name);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  CloseCatalogue(catalogue);
  catalogue.fileDescriptor = fd;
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

std::string CatalogueTarget() {
  char* real = realpath(kCatalogueFileName, nullptr);
  if (real != nullptr) {
    std::string target = real;
    std::free(real);
    return target;
  }
  // A missing catalogue: a dangling link's target, or the name in the current directory.
  char link[PATH_MAX];
  const ssize_t length = readlink(kCatalogueFileName, link, sizeof link - 1);
  std::string target =
      length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string(kCatalogueFileName);
  if (target.front() != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) != nullptr) target = std::string(here) + "/" + target;
  }
  return target;
}

Catalogue::~Catalogue() {
  CloseCatalogue(*this);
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
  return entry.name[0] != '\0' && !(AllBlank(entry.name) && AllBlank(entry.path));
}

void OpenCatalogue(Console& c, Catalogue& catalogue) {
  CloseCatalogue(catalogue);
  catalogue.readOnly = false;
  catalogue.seen = {};
  NameOpen opened = OpenCatalogueName(c, O_RDWR | O_CREAT);
  if (opened.fd < 0 && (CannotWrite(opened.error) || opened.notCreated)) {
    // Read-only media, a catalogue kept by someone else: the games can still be listed and run.
    catalogue.readOnly = true;
    opened = OpenCatalogueName(c, O_RDONLY);
    // A missing catalogue that cannot be made here: no games, and nothing to say until a change.
    if (opened.fd < 0 && opened.error == ENOENT) return;
  }
  if (opened.fd < 0) RaiseFileError(c, opened.error);
  AdoptCatalogueFile(c, catalogue, opened.fd);
  // What the menu compares with later looks: the file as it is now, before it is counted.
  struct stat st {};
  if (fstat(catalogue.fileDescriptor, &st) == 0) catalogue.seen = IdentityOf(st);
}

void CloseCatalogue(Catalogue& catalogue) {
  if (catalogue.fileDescriptor >= 0) close(catalogue.fileDescriptor);
  catalogue.fileDescriptor = -1;
}

int64_t CatalogueLength(Console& c, Catalogue& catalogue) {
  if (catalogue.fileDescriptor < 0 && catalogue.readOnly) return 0;  // missing, cannot be made
  struct stat st {};
  if (fstat(catalogue.fileDescriptor, &st) != 0) RaiseFileError(c, errno);
  return static_cast<int64_t>(st.st_size);
}

void ReadRecord(Console& c, Catalogue& catalogue, int number) {
  char bytes[kRecordLength] = {};
  const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordLength);
  // Bytes past the end, and every byte of a missing catalogue, stay zero bytes.
  if (catalogue.fileDescriptor >= 0 &&
      ReadFully(catalogue.fileDescriptor, bytes, kRecordLength, start) < 0) {
    RaiseFileError(c, errno);
  }
  std::memcpy(&catalogue.record, bytes, kRecordLength);
}

void WriteRecord(Console& c, Catalogue& catalogue, int number) {
  const int fd = catalogue.fileDescriptor;
  const int64_t before = CatalogueLength(c, catalogue);
  const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordLength);
  char bytes[kRecordLength];
  std::memcpy(bytes, &catalogue.record, kRecordLength);
  if (!WriteFully(fd, bytes, kRecordLength, start) || fdatasync(fd) != 0) {
    const int failure = errno;
    // A record cut short by a full disk would shift the count: give the file its old length.
    if (ftruncate(fd, static_cast<off_t>(before)) == 0) fdatasync(fd);
    RaiseFileError(c, failure);
  }
}

CatalogueIdentity IdentityOfCatalogueName() {
  struct stat st {};
  if (stat(kCatalogueFileName, &st) != 0) return {};
  return IdentityOf(st);
}

bool CatalogueChangedElsewhere(Console& c, Catalogue& catalogue) {
  const uint64_t now = ClockPeriods(c);
  if (now - catalogue.lookedAt_periods < kLookEvery_periods) return false;
  catalogue.lookedAt_periods = now;
  return IdentityOfCatalogueName() != catalogue.seen;
}
