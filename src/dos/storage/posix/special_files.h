// The POSIX host's rules for entries that are no regular file and no
// folder: a FIFO (whose opening would wait for a writer for ever), a device,
// a socket, and a symbolic link, followed only to a regular file in its own
// folder so that nothing outside the spool, work and backup folders
// reaches the mail through a link (file_system.h, OpenRead and List).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "dos/storage/file_system.h"

namespace dos::posix {

// The resolved path of the file the link `path` leads to, when that file
// stands in the link's own folder; nullopt for a link that dangles or leads
// anywhere else.
std::optional<std::string> TargetInOwnFolder(const std::string& path);

// Opens `path` for reading without following a last link and without
// waiting on a FIFO; -1 with errno set on failure.
int OpenNoFollow(const std::string& path);

// Keeps `fd` only when it is a regular file; throws 75 (closing it)
// otherwise. `operation` and `path` name it in the message; `seen`, when
// given, gets what fstat said.
int RequireRegular(int fd, const char* operation, const std::string& path,
                   struct stat* seen = nullptr);

// A file's identity as FileSystem::Identity and Info give it: device and
// inode.
std::string IdentityOf(const struct stat& st);

// A read stream on the regular file `fd` was opened on (75 otherwise),
// which tells what the fstat of the opening saw (OpenedInfo).
std::unique_ptr<ReadStream> ReadStreamOn(int fd, const std::string& path);

// What a listed entry is, from lstat and, for a link, what it leads to.
void Classify(const std::string& path, DirEntry& entry);

}  // namespace dos::posix
