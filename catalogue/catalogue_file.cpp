// The catalogue file "MERRYMKR.DAT": opening (for reading only when it cannot be written),
// counting, record reads and writes, and the look that notices a change made elsewhere. The only
// file the program reads as games.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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

void RaiseNotARegularFile(Console& c, const struct stat& st) {
  const char* what = S_ISDIR(st.st_mode)    ? nullptr
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a file";
  // A directory has the host's own words; the others are named for what they are.
  const std::string problem =
      what == nullptr ? std::strerror(EISDIR) : std::string("Not a regular file but ") + what;
  RaiseWithDetail(c, FileErrorNumber(EISDIR), ReportedName() + ": " + problem);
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

int OpenCatalogueName(int access) {
  int fd = -1;
  do {
    fd = open(kCatalogueFileName, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void AdoptCatalogueFile(Console& c, Catalogue& catalogue, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int failure = errno;
    close(fd);
    RaiseFileError(c, failure);
  }
  if (!S_ISREG(st.st_mode)) {  // put in the file's place between a look and the open
    close(fd);
    RaiseNotARegularFile(c, st);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  CloseCatalogue(catalogue);
  catalogue.fileDescriptor = fd;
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
  // Looked at before opening: opening a device or a FIFO can itself do harm or wait forever.
  struct stat st {};
  if (stat(kCatalogueFileName, &st) == 0 && !S_ISREG(st.st_mode)) RaiseNotARegularFile(c, st);
  int fd = OpenCatalogueName(O_RDWR | O_CREAT);
  if (fd < 0 && CannotWrite(errno)) {
    // Read-only media, a catalogue kept by someone else: the games can still be listed and run.
    catalogue.readOnly = true;
    fd = OpenCatalogueName(O_RDONLY);
    // A missing catalogue in a folder that cannot be written: no games, and nothing to say yet.
    if (fd < 0 && errno == ENOENT) return;
  }
  if (fd < 0) RaiseFileError(c, errno);
  AdoptCatalogueFile(c, catalogue, fd);
  // What the menu compares with later looks: the file as it is now, before it is counted.
  struct stat opened {};
  if (fstat(catalogue.fileDescriptor, &opened) == 0) catalogue.seen = IdentityOf(opened);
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
  uint64_t now = 0;
  {
    std::lock_guard<std::mutex> held(c.lock);
    now = c.speaker.clockPeriods;
  }
  if (now - catalogue.lookedAt_periods < kLookEvery_periods) return false;
  catalogue.lookedAt_periods = now;
  return IdentityOfCatalogueName() != catalogue.seen;
}
