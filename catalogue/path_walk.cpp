// The walk along a path's parts and links, and the rules for the links met on the way.
#include "catalogue/path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace merry {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// A folder where anyone may make entries and only their owners remove them (as /tmp): a link in
// it may have been put there by another user, to lead the launcher to a file of someone else's.
bool OpenToAllAndSticky(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The parts still to walk, the next one last.
void PushParts(std::vector<std::string>& parts, const std::string& path) {
  std::vector<std::string> forward;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) forward.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.insert(parts.end(), forward.rbegin(), forward.rend());
}

std::string LinkShown(int folder, const std::string& part) {
  std::string path = PathOfOpenFolder(folder);
  if (path != "/") path += "/";
  return path + part;
}

void ReplaceFolder(PathWalk& walk, int folder) {
  if (walk.folder >= 0) close(walk.folder);
  walk.folder = folder;
}

// Applies both rules to the link `part` of the walk's folder (looked at as `link`) and, when it
// may be followed, puts its target's parts in its place. False when the walk ends here.
bool FollowLink(PathWalk& walk, std::vector<std::string>& parts, const std::string& part,
                const struct stat& link) {
  struct stat folder {};
  if (fstat(walk.folder, &folder) != 0) {
    walk.error = errno;
    return false;
  }
  walk.link = true;
  const uid_t user = geteuid();
  if (OpenToAllAndSticky(folder)) {
    walk.openFolder = true;
    if (link.st_uid != user && link.st_uid != folder.st_uid) {
      walk.refusal = "the link " + LinkShown(walk.folder, part) + " belongs to " +
                     UserName(link.st_uid) +
                     " in a sticky folder anyone may write to, where a link is followed only "
                     "when it belongs to you or to the folder's owner";
      return false;
    }
  }
  if (walk.changeRefusal.empty() && link.st_uid != user && link.st_uid != 0) {
    // Where the kernel would take the rest of the link: another user's link leading to a file of
    // a third (the user's own, say) is not one a change may go through.
    struct stat target {};
    const bool leads = fstatat(walk.folder, part.c_str(), &target, 0) == 0;
    if (!leads || target.st_uid != link.st_uid) {
      walk.changeRefusal =
          "the link " + LinkShown(walk.folder, part) + " belongs to " + UserName(link.st_uid) +
          (leads ? " and leads to something of " + UserName(target.st_uid) : " and leads nowhere") +
          "; a change goes through a link only when it belongs to you or to root, or when what "
          "it leads to belongs to the link's owner";
    }
  }
  char target[PATH_MAX];
  const ssize_t length = readlinkat(walk.folder, part.c_str(), target, sizeof target - 1);
  if (length <= 0) {
    walk.error = length < 0 ? errno : ENOENT;
    return false;
  }
  if (target[0] == '/') {
    const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
      walk.error = errno;
      return false;
    }
    ReplaceFolder(walk, root);
  }
  PushParts(parts, std::string(target, static_cast<size_t>(length)));
  return true;
}

// Goes into the folder `part` of the walk's folder on the way; a link put in its place since the
// look is looked at again. False when the walk ends here.
bool EnterFolder(PathWalk& walk, std::vector<std::string>& parts, const std::string& part,
                 int& links) {
  const int next = openat(walk.folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0 && errno == ELOOP && ++links <= kMostLinks) {
    parts.push_back(part);
    return true;
  }
  if (next < 0) {
    walk.last = part;
    walk.error = errno;
    return false;
  }
  ReplaceFolder(walk, next);
  return true;
}

// Takes the next part of the walk: false when the walk ends with it.
bool WalkPart(PathWalk& walk, std::vector<std::string>& parts, int& links) {
  const std::string part = std::move(parts.back());
  parts.pop_back();
  const bool final = parts.empty();
  if (part == "." && !final) return true;
  struct stat st {};
  if (fstatat(walk.folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    walk.last = part;
    walk.missing = final && errno == ENOENT;
    if (!walk.missing) walk.error = errno;
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    if (++links > kMostLinks) {
      walk.error = ELOOP;
      return false;
    }
    if (!FollowLink(walk, parts, part, st)) return false;
    if (parts.empty()) parts.emplace_back(".");  // a link to "/"
    return true;
  }
  if (final) {
    walk.last = part;
    return false;
  }
  return EnterFolder(walk, parts, part, links);
}

}  // namespace

PathWalk::PathWalk(PathWalk&& other) noexcept {
  *this = std::move(other);
}

PathWalk& PathWalk::operator=(PathWalk&& other) noexcept {
  if (this != &other) {
    ReplaceFolder(*this, std::exchange(other.folder, -1));
    last = std::move(other.last);
    missing = other.missing;
    error = other.error;
    link = other.link;
    openFolder = other.openFolder;
    refusal = std::move(other.refusal);
    changeRefusal = std::move(other.changeRefusal);
  }
  return *this;
}

PathWalk::~PathWalk() {
  if (folder >= 0) close(folder);
}

PathWalk WalkPath(int start, const std::string& path) {
  PathWalk walk;
  walk.folder = !path.empty() && path.front() == '/'
                    ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                    : openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (walk.folder < 0) {
    walk.error = errno;
    return walk;
  }
  std::vector<std::string> parts;
  PushParts(parts, path);
  int links = 0;
  while (!parts.empty() && WalkPart(walk, parts, links)) {
  }
  return walk;
}

std::string PathOfOpenFolder(int folder) {
  char held[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = readlink(proc.c_str(), held, sizeof held - 1);
  return length > 0 ? std::string(held, static_cast<size_t>(length)) : std::string("?");
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const std::string number = std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "user " + number;
  }
  return std::string(found->pw_name) + " (uid " + number + ")";
}

int OpenFolderWalked(int start, const std::string& path, std::string& failure) {
  const PathWalk walk = WalkPath(start, path);
  if (!walk.refusal.empty()) {
    failure = walk.refusal;
    return -1;
  }
  int folder = -1;
  if (walk.error == 0 && !walk.missing) {
    // O_PATH: a folder that may be entered but not listed can still be worked in.
    folder = openat(walk.folder, walk.last.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (folder < 0) {
    failure = std::strerror(walk.error != 0 ? walk.error : walk.missing ? ENOENT : errno);
  }
  return folder;
}

}  // namespace merry
