// What the catalogue's file code shares: its file errors and its whole reads and writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "catalogue/catalogue.h"

struct Console;

// Ends in the report of an unhandled error with the error number of `errnoValue`; standard error
// also gets the catalogue's name and the host's own message.
[[noreturn]] void RaiseFileError(Console& c, int errnoValue);
// The same with the error `number` and `problem` said after the catalogue's name.
[[noreturn]] void RaiseCatalogueError(Console& c, int number, const std::string& problem);
// The same for something other than a regular file (a directory, a device, a FIFO, a socket)
// looked at as `st` under `name`: "Path/File access error", with what it is on standard error.
[[noreturn]] void RaiseNotARegularFile(Console& c, const struct stat& st, const std::string& name);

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
};
// Opens the catalogue's name with `access` (O_RDWR, O_RDONLY, with O_CREAT) after looking at it:
// a link another user may have planted in a sticky folder that anyone may write to is refused
// with the error report, as is anything but a regular file; nothing is made through a link that
// leads nowhere in such a folder. Close-on-exec, never blocking on a FIFO, never taking a
// terminal.
NameOpen OpenCatalogueName(Console& c, int access);
// Raises the error report when a link on the way of the catalogue's name is one that rule
// refuses.
void CheckCatalogueLinks(Console& c);
// Makes `fd` the open catalogue when it is a regular file; otherwise closes it and raises.
void AdoptCatalogueFile(Console& c, Catalogue& catalogue, int fd);

CatalogueIdentity IdentityOf(const struct stat& st);
// The folder part and the last part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Where the catalogue's name leads: the target of a link, the name itself otherwise.
std::string CatalogueTarget();
