// What the catalogue file's code shares: its errors, whole reads and writes, the look along the
// name's links and where the name leads.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "catalogue/catalogue_file.h"

namespace merry {

// The error of a failed file operation with `errnoValue`: the host's error number and message
// after the catalogue's name.
CatalogueError FileError(const CatalogueFile& file, int errnoValue);
// Error `number` with `problem` said after the catalogue's name.
CatalogueError CatalogueProblem(const CatalogueFile& file, int number, const std::string& problem);
// Something other than a regular file (a directory, a device, a FIFO, a socket) looked at as `st`
// under `name`: "Path/File access error", with what it is.
CatalogueError NotARegularFile(const struct stat& st, const std::string& name);

// Writes all of `bytes` at `offset`; false with errno set when the file takes less.
bool WriteFully(int fd, const char* bytes, size_t count, off_t offset);
// Reads up to `count` bytes at `offset` until the end of the file: the number read, or -1 with
// errno set.
ssize_t ReadFully(int fd, char* bytes, size_t count, off_t offset);

// The outcome of opening the catalogue's name: the file, or -1 and the host's error number.
struct NameOpen {
  int fd = -1;
  int error = 0;
  bool notCreated = false;  // missing behind a link that a shared folder's rule does not create
  CatalogueError refused;   // a refused link or something other than a regular file
  CatalogueError changeRefused;  // opened for a change through a link a change may not take
};
// Opens the catalogue's name with `access` (O_RDWR, O_RDONLY, with O_CREAT) after walking it link
// by link (path_walk.h): a link another user may have planted in a sticky folder that anyone may
// write to is refused, as is anything but a regular file; for writing, so is a link a change may
// not go through; nothing is made through a link that leads nowhere in a sticky folder.
// Close-on-exec, never blocking on a FIFO, never taking a terminal.
NameOpen OpenCatalogueName(const CatalogueFile& file, int access);
// The refusal of a change when a link on the way of the catalogue's name is one either rule
// refuses.
CatalogueError CheckCatalogueLinks(const CatalogueFile& file);
// Makes `fd` the open catalogue when it is a regular file; otherwise closes it.
CatalogueError AdoptCatalogueFile(CatalogueFile& file, int fd);

CatalogueIdentity IdentityOf(const struct stat& st);
// The folder part and the last part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Where the catalogue's name leads, as a whole path: the target of a link, the name in its folder
// otherwise.
std::string CatalogueTarget(const CatalogueFile& file);

}  // namespace merry
