#include "dos/storage/posix/special_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/posix/host_errors.h"
#include "dos/storage/posix/host_streams.h"

namespace dos::posix {

// The resolved path of the file the link `path` leads to, when that file
// stands in the link's own folder; nullopt for a link that dangles or leads
// anywhere else.
std::optional<std::string> TargetInOwnFolder(const std::string& path) {
  std::optional<std::string> target;
  char* resolved = ::realpath(path.c_str(), nullptr);
  char* folder = ::realpath(HostParent(path).c_str(), nullptr);
  if (resolved != nullptr && folder != nullptr &&
      HostParent(resolved) == folder) {
    target = resolved;
  }
  std::free(resolved);
  std::free(folder);
  return target;
}

// Opens `path` for reading without following a last link and without
// waiting on a FIFO; -1 with errno set on failure.
int OpenNoFollow(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Keeps `fd` only when it is a regular file; throws 75 (closing it)
// otherwise. `operation` and `path` name it in the message.
int RequireRegular(int fd, const char* operation, const std::string& path,
                   struct stat* seen) {
  struct stat own;
  struct stat& st = seen != nullptr ? *seen : own;
  if (::fstat(fd, &st) != 0) {
    std::error_code ec = LastError();
    ::close(fd);
    ThrowFor(ec, operation, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DosError(
        kPathFileAccessError,
        std::string(operation) + " " + path +
            (S_ISDIR(st.st_mode) ? ": a directory" : ": not a regular file"));
  }
  return fd;
}

// A read stream on the regular file `fd` was opened on. O_NONBLOCK, which
// kept the opening from waiting on a FIFO, means nothing for a regular
// file, so it stays.
std::unique_ptr<ReadStream> ReadStreamOn(int fd, const std::string& path) {
  struct stat st;
  RequireRegular(fd, "open", path, &st);
  auto stream = std::make_unique<HostReadStream>(
      fd, path, static_cast<std::uint64_t>(st.st_size), std::nullopt,
      st.st_mtim);
  stream->SetOpenedIdentity(st);
  return stream;
}

std::string IdentityOf(const struct stat& st) {
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// What a listed entry is, from lstat and, for a link, what it leads to.
void Classify(const std::string& path, DirEntry& entry) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    entry.is_special = true;  // gone while listed: nothing to read there
    return;
  }
  if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) {
    entry.is_directory = S_ISDIR(st.st_mode);
    return;
  }
  if (!S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) != 0) {
    entry.is_special = true;
    return;
  }
  // A link to a folder is the folder, as it always was (a drive or a
  // configured folder may be one); a link to a file counts only beside it.
  if (S_ISDIR(st.st_mode)) {
    entry.is_directory = true;
  } else if (!S_ISREG(st.st_mode) || !TargetInOwnFolder(path)) {
    entry.is_special = true;
  }
}

}  // namespace dos::posix
