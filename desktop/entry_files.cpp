// The entry files below the application folders: which folders are looked through, whose files
// are taken, and each file read within a bound. An entry's command is run as the user, so only
// what the user or root put there is taken.
#include "desktop/entry_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <utility>

namespace merry {

namespace fs = std::filesystem;

namespace {

// Folders below an applications folder deeper than this are not looked through: enough for any
// real menu.
constexpr int kMaxFolderDepth = 16;

// The read's step: the buffer grows by at most this, never to a size a file's length claims.
constexpr size_t kReadStepBytes = 64 * 1024;

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : fd_(other.release()) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct CloseFolder {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool OwnedByUserOrRoot(const struct stat& info) {
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// Whether `group` is the private group of `owner`: the owner's own group, named as the owner,
// with no other member. Where every user has such a group, files and folders are often made
// writable by their group, and that lets no one else write.
bool IsPrivateGroupOf(uid_t owner, gid_t group) {
  std::vector<char> buffer(16 * 1024);
  passwd user{};
  passwd* foundUser = nullptr;
  if (::getpwuid_r(owner, &user, buffer.data(), buffer.size(), &foundUser) != 0 ||
      foundUser == nullptr || user.pw_gid != group) {
    return false;
  }
  const std::string userName = user.pw_name;
  ::group entry{};
  ::group* foundGroup = nullptr;
  for (buffer.assign(64 * 1024, '\0');; buffer.resize(buffer.size() * 2)) {
    const int error = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup);
    if (error != ERANGE || buffer.size() >= (size_t{1} << 24)) break;
  }
  if (foundGroup == nullptr || userName != entry.gr_name) return false;
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (userName != *member) return false;
  }
  return true;
}

// Whether another user than the owner may write to the file or folder by its mode.
bool OthersMayWriteByMode(const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return true;
  return (info.st_mode & S_IWGRP) != 0 && !IsPrivateGroupOf(info.st_uid, info.st_gid);
}

enum class FolderTrust {
  kNone,           // not looked through
  kAll,            // only the user or root may change it
  kOwnEntriesOnly  // sticky and writable by others: their entries cannot take the place of ours
};

FolderTrust TrustOf(const struct stat& folder) {
  // The owner of a folder may always change it, also its sticky entries.
  if (!OwnedByUserOrRoot(folder)) return FolderTrust::kNone;
  if (!OthersMayWriteByMode(folder)) return FolderTrust::kAll;
  return (folder.st_mode & S_ISVTX) != 0 ? FolderTrust::kOwnEntriesOnly : FolderTrust::kNone;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

bool IsEntryName(const char* name) {
  return fs::path(name).extension() == ".desktop";
}

struct Walk {
  const std::vector<fs::path>& linkTargets;
  std::set<std::pair<dev_t, ino_t>> foldersSeen;
  EntryFilesFound found;
};

void LookThrough(Walk& walk, OpenFile folder, const fs::path& here, const fs::path& relative,
                 int depth);

// A folder link: followed only to a folder inside the application folders.
void FollowFolderLink(Walk& walk, const fs::path& link, const fs::path& relative, int depth) {
  std::error_code error;
  const fs::path target = fs::canonical(link, error);
  if (error) return;
  if (std::none_of(walk.linkTargets.begin(), walk.linkTargets.end(),
                   [&](const fs::path& folder) { return IsInside(target, folder); })) {
    walk.found.skippedFolders.push_back(
        {link, fs::read_symlink(link, error), FolderFault::kLeadsOutside});
    return;
  }
  OpenFile opened(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() >= 0) LookThrough(walk, std::move(opened), link, relative, depth);
}

void TakeEntry(Walk& walk, int folder, const fs::path& here, const fs::path& relative,
               const char* name, const struct stat& info, FolderTrust trust, int depth) {
  const fs::path path = here / name;
  const bool othersEntry = trust == FolderTrust::kOwnEntriesOnly && !OwnedByUserOrRoot(info);
  if (S_ISDIR(info.st_mode)) {
    if (othersEntry) {
      walk.found.skippedFolders.push_back({path, {}, FolderFault::kOthersMayWrite});
    } else if (depth < kMaxFolderDepth) {
      OpenFile opened(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (opened.get() >= 0) LookThrough(walk, std::move(opened), path, relative / name, depth + 1);
    }
    return;
  }
  struct stat target {};
  if (S_ISLNK(info.st_mode)) {
    if (::fstatat(folder, name, &target, 0) != 0) return;  // a link to nothing
  } else {
    target = info;
  }
  if (S_ISDIR(target.st_mode)) {
    if (othersEntry) {
      walk.found.skippedFolders.push_back({path, {}, FolderFault::kOthersMayWrite});
    } else if (depth < kMaxFolderDepth) {
      FollowFolderLink(walk, path, relative / name, depth + 1);
    }
  } else if (S_ISREG(target.st_mode) && IsEntryName(name)) {
    walk.found.files.emplace(relative / name, EntryFileFound{path, othersEntry});
  }
}

void LookThrough(Walk& walk, OpenFile folder, const fs::path& here, const fs::path& relative,
                 int depth) {
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if (!walk.foldersSeen.emplace(info.st_dev, info.st_ino).second) return;
  const FolderTrust trust = TrustOf(info);
  if (trust == FolderTrust::kNone) {
    walk.found.skippedFolders.push_back({here, {}, FolderFault::kOthersMayWrite});
    return;
  }
  const std::unique_ptr<DIR, CloseFolder> entries(::fdopendir(folder.get()));
  if (!entries) return;
  folder.release();  // the folder's stream owns it now
  while (const dirent* entry = ::readdir(entries.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat entryInfo {};
    if (::fstatat(::dirfd(entries.get()), name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0) continue;
    TakeEntry(walk, ::dirfd(entries.get()), here, relative, name, entryInfo, trust, depth);
  }
}

}  // namespace

std::vector<fs::path> CanonicalFolders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    if (!error) out.push_back(std::move(canonical));
  }
  return out;
}

EntryFilesFound CollectEntryFiles(const fs::path& folder,
                                  const std::vector<fs::path>& linkTargets) {
  Walk walk{linkTargets, {}, {}};
  // The application folder itself may be a link: it is the one the user named.
  OpenFile opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() >= 0) LookThrough(walk, std::move(opened), folder, {}, 0);
  return std::move(walk.found);
}

EntryFileText ReadEntryFile(const fs::path& path) {
  // Not blocking: what was a file when the folder was looked through may be a pipe by now.
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  if (!OwnedByUserOrRoot(info) || OthersMayWriteByMode(info)) {
    return {EntryFileRead::kOthersMayWrite, {}};
  }
  if (info.st_size > static_cast<off_t>(kMaxEntryFileBytes)) return {EntryFileRead::kTooLarge, {}};
  EntryFileText out;
  try {
    // The length may change while it is read, or lie (a file of the kernel's): read in steps up
    // to one byte past the bound.
    size_t length = 0;
    for (;;) {
      out.text.resize(std::min(length + kReadStepBytes, kMaxEntryFileBytes + 1));
      if (length == out.text.size()) return {EntryFileRead::kTooLarge, {}};
      const ssize_t got = ::read(file.get(), out.text.data() + length, out.text.size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return {};
      if (got == 0) break;
      length += static_cast<size_t>(got);
    }
    out.text.resize(length);
    out.text.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    return {EntryFileRead::kOutOfMemory, {}};
  }
  out.read = EntryFileRead::kRead;
  return out;
}

}  // namespace merry
