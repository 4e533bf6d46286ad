// Paths walked one part at a time, with the two rules for the links met on the way: the folders
// and the catalogue's name are followed only along links that another user cannot have planted
// to turn the launcher against its user. The launcher's folder flags walk the same way.
#pragma once

#include <sys/types.h>

#include <string>

namespace merry {

// What walking a path part by part found. `folder` is an O_PATH descriptor of the folder that
// holds the last part, closed with the walk; no link is left between it and `last`.
struct PathWalk {
  PathWalk() = default;
  PathWalk(PathWalk&& other) noexcept;
  PathWalk& operator=(PathWalk&& other) noexcept;
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;
  ~PathWalk();

  int folder = -1;
  std::string last = ".";   // the last part, no link (or missing): "." or ".." for a folder itself
  bool missing = false;     // nothing of that name in `folder`
  int error = 0;            // a part on the way could not be looked at or entered (errno)
  bool link = false;        // a link was followed on the way
  bool openFolder = false;  // a link followed lies in a sticky folder anyone may write to
  // The sticky-folder rule, for every use: the link it would not follow. The walk stops there.
  std::string refusal;
  // The ownership rule, for changes only: the first link a change may not go through. Reading
  // goes on past it.
  std::string changeRefusal;
};

// Walks `path` from the folder `start` (AT_FDCWD for the current directory), following every link
// itself, as the kernel would (relative targets from the link's folder, at most 40 links), with
// two rules for each link met, folder links included:
// - in a sticky folder that anyone may write to, a link is followed only when it belongs to this
//   user or to the folder's owner (the kernel's fs.protected_symlinks, whatever the setting);
//   else `refusal` says why;
// - a change goes through a link only when it belongs to this user or to root, or when what it
//   leads to belongs to the link's owner; else `changeRefusal` says why.
PathWalk WalkPath(int start, const std::string& path);

// The whole path of an open folder (O_PATH descriptors too), for the reports.
std::string PathOfOpenFolder(int folder);

// A user as the reports name one: "nobody (uid 65534)", or "user 4711" without a name.
std::string UserName(uid_t uid);

// Opens the folder `path` names from `start` for working in (O_PATH, for fchdir), walked by the
// sticky-folder rule; -1 with `failure` saying why (the host's message, or the link refused).
int OpenFolderWalked(int start, const std::string& path, std::string& failure);

}  // namespace merry
