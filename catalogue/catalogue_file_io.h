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
// The same for a name that leads to something other than a regular file (a directory, a device,
// a FIFO, a socket): "Path/File access error", with what it is on standard error.
[[noreturn]] void RaiseNotARegularFile(Console& c, const struct stat& st);

// Writes all of `bytes` at `offset`; false with errno set when the file takes less.
bool WriteFully(int fd, const char* bytes, size_t count, off_t offset);
// Reads up to `count` bytes at `offset` until the end of the file: the number read, or -1 with
// errno set.
ssize_t ReadFully(int fd, char* bytes, size_t count, off_t offset);

// Opens the catalogue's name (links followed) with `access` (O_RDWR, O_RDONLY, with O_CREAT):
// close-on-exec, never blocking on a FIFO, never taking a terminal. -1 with errno on failure.
int OpenCatalogueName(int access);
// Makes `fd` the open catalogue when it is a regular file; otherwise closes it and raises.
void AdoptCatalogueFile(Console& c, Catalogue& catalogue, int fd);

CatalogueIdentity IdentityOf(const struct stat& st);
// Where the catalogue's name leads: the target of a link, the name itself otherwise.
std::string CatalogueTarget();
