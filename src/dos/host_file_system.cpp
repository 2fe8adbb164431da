// POSIX implementation of FileSystem. Every call is binary (no text mode
// exists on POSIX), every descriptor is opened close-on-exec, and every
// failure becomes its DOS error number (the table in docs/formats.md).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/host_platform.h"

namespace dos {
namespace {

constexpr std::size_t kWriteBufferSize = 64 * 1024;

std::error_code LastError() { return {errno, std::generic_category()}; }

// A path holding a NUL cannot be named to the host (the name would be cut
// short and denote another file), so it is refused as not found.
void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, std::string(operation) + " " + path);
  }
}

bool IsDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Throws the DOS error for the failure in errno of `operation` on `path`.
[[noreturn]] void ThrowFor(std::error_code ec, const char* operation,
                           const std::string& path) {
  bool parent_exists = false;
  if (ec == std::errc::no_such_file_or_directory) {
    parent_exists = IsDirectoryPath(HostParent(path));
  }
  throw DosError(ErrorNumberFor(ec, parent_exists),
                 std::string(operation) + " " + path + ": " + ec.message(),
                 path);
}

class HostReadStream : public ReadStream {
 public:
  HostReadStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostReadStream() override { ::close(fd_); }
  HostReadStream(const HostReadStream&) = delete;
  HostReadStream& operator=(const HostReadStream&) = delete;

  int fd() const { return fd_; }

  std::size_t Read(char* buf, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      ThrowFor(LastError(), "read", path_);
    }
  }

 private:
  int fd_;
  std::string path_;
};

class HostWriteStream : public WriteStream {
 public:
  HostWriteStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostWriteStream() override {
    if (fd_ < 0) return;
    // An abandoned stream keeps what it was given as far as the host lets
    // it; failures here have nobody to report to.
    try {
      Flush();
    } catch (const DosError&) {
    }
    ::close(fd_);
  }
  HostWriteStream(const HostWriteStream&) = delete;
  HostWriteStream& operator=(const HostWriteStream&) = delete;

  // The descriptor, with every buffered byte passed on to it.
  int FlushedFd() {
    if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
    Flush();
    return fd_;
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
    if (buffer_.size() + bytes.size() > kWriteBufferSize) Flush();
    if (bytes.size() >= kWriteBufferSize) {
      WriteAll(bytes);
    } else {
      buffer_.append(bytes);
    }
  }

  // The buffered bytes are dropped even when the host refuses them, so a
  // failed write is never repeated; their room is kept for the next ones.
  void Flush() override {
    if (buffer_.empty()) return;
    try {
      WriteAll(buffer_);
    } catch (...) {
      buffer_.clear();
      throw;
    }
    buffer_.clear();
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    try {
      Flush();
    } catch (...) {
      fd_ = -1;
      ::close(fd);
      throw;
    }
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      ThrowFor(LastError(), "close", path_);
    }
  }

 private:
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        ThrowFor(LastError(), "write", path_);
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  int fd_;
  std::string path_;
  std::string buffer_;
};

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
  return ::open(path.c_str(),
                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Keeps `fd` only when it is a regular file; throws 75 (closing it)
// otherwise. `operation` and `path` name it in the message.
int RequireRegular(int fd, const char* operation, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    std::error_code ec = LastError();
    ::close(fd);
    ThrowFor(ec, operation, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DosError(kPathFileAccessError,
                   std::string(operation) + " " + path +
                       (S_ISDIR(st.st_mode) ? ": a directory"
                                            : ": not a regular file"));
  }
  return fd;
}

// A read stream on the regular file `fd` was opened on. O_NONBLOCK, which
// kept the opening from waiting on a FIFO, means nothing for a regular
// file, so it stays.
std::unique_ptr<ReadStream> ReadStreamOn(int fd, const std::string& path) {
  RequireRegular(fd, "open", path);
  return std::make_unique<HostReadStream>(fd, path);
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

}  // namespace

EntryKind HostFileSystem::Stat(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EntryKind::kNone;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return EntryKind::kNone;
  return S_ISDIR(st.st_mode) ? EntryKind::kDirectory : EntryKind::kFile;
}

bool HostFileSystem::IsSpecial(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  DirEntry entry;
  Classify(path, entry);
  return entry.is_special;
}

FileInfo HostFileSystem::Info(const std::string& path) {
  CheckName(path, "stat");
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) ThrowFor(LastError(), "stat", path);
  if (S_ISDIR(st.st_mode)) {
    throw DosError(kPathFileAccessError, "stat " + path + ": a directory");
  }
  FileInfo info;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.mtime = static_cast<std::int64_t>(st.st_mtime);
  return info;
}

std::unique_ptr<ReadStream> HostFileSystem::OpenRead(const std::string& path) {
  CheckName(path, "open");
  int fd = OpenNoFollow(path);
  if (fd < 0 && errno == ELOOP) {
    // The last name is a link: followed only to a file in its own folder,
    // and that file again without following a link.
    const std::optional<std::string> target = TargetInOwnFolder(path);
    if (!target) {
      throw DosError(kPathFileAccessError,
                     "open " + path + ": a link that leaves its folder");
    }
    fd = OpenNoFollow(*target);
  }
  if (fd < 0) ThrowFor(LastError(), "open", path);
  return ReadStreamOn(fd, path);
}

std::unique_ptr<ReadStream> HostFileSystem::OpenReadThroughLinks(
    const std::string& path) {
  CheckName(path, "open");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowFor(LastError(), "open", path);
  return ReadStreamOn(fd, path);
}

std::unique_ptr<WriteStream> HostFileSystem::OpenWrite(const std::string& path,
                                                       bool append) {
  CheckName(path, "create");
  // Not blocking: an existing FIFO must not hold the run for ever (it is
  // refused just below). The flag means nothing for a regular file.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK |
              (append ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) ThrowFor(LastError(), "create", path);
  RequireRegular(fd, "create", path);
  return std::make_unique<HostWriteStream>(fd, path);
}

std::unique_ptr<WriteStream> HostFileSystem::CreateNew(
    const std::string& path) {
  CheckName(path, "create");
  // One call both checks and creates, and never follows a link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return nullptr;
    ThrowFor(LastError(), "create", path);
  }
  return std::make_unique<HostWriteStream>(fd, path);
}

std::vector<DirEntry> HostFileSystem::List(const std::string& dir) {
  CheckName(dir, "list");
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    std::error_code ec = LastError();
    // A folder that is not there is always a missing path here.
    if (ec == std::errc::no_such_file_or_directory) {
      throw DosError(kPathNotFound, "list " + dir + ": " + ec.message());
    }
    ThrowFor(ec, "list", dir);
  }
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(handle);
    if (entry == nullptr) {
      std::error_code ec = LastError();
      ::closedir(handle);
      if (ec.value() != 0) ThrowFor(ec, "list", dir);
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    DirEntry item;
    item.name = name;
    switch (entry->d_type) {
      case DT_REG:
        break;
      case DT_DIR:
        item.is_directory = true;
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        Classify(JoinHostPath(dir, item.name), item);
        break;
      default:  // a FIFO, a device, a socket
        item.is_special = true;
        break;
    }
    entries.push_back(std::move(item));
  }
  return entries;
}

void HostFileSystem::Copy(ReadStream& from, WriteStream& to) {
  auto* in = dynamic_cast<HostReadStream*>(&from);
  auto* out = dynamic_cast<HostWriteStream*>(&to);
  if (in != nullptr && out != nullptr) {
    // The kernel copies from file to file without the bytes passing through
    // this process. Where it cannot (another file system, an appending
    // output, an old kernel) or fails, the plain copy below takes over from
    // wherever it stopped, as both offsets have moved by what it copied, and
    // meets and reports a lasting failure (a full disk) itself. It also
    // confirms the end with one read, as some kernels report a copy of
    // nothing for files whose size they do not know (those in /proc).
    const int out_fd = out->FlushedFd();
    for (;;) {
      ssize_t copied = ::copy_file_range(in->fd(), nullptr, out_fd, nullptr,
                                         std::size_t{1} << 30, 0);
      if (copied > 0) continue;
      if (copied < 0 && errno == EINTR) continue;
      break;
    }
  }
  FileSystem::Copy(from, to);
}

void HostFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckName(from, "rename");
  CheckName(to, "rename");
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  std::error_code ec = LastError();
  if (ec == std::errc::no_such_file_or_directory &&
      Stat(from) != EntryKind::kNone) {
    // The source is there, so the target's folder is missing.
    throw DosError(kPathNotFound, "rename " + from + " to " + to);
  }
  ThrowFor(ec, "rename", from);
}

void HostFileSystem::Replace(const std::string& temp, const std::string& path) {
  CheckName(temp, "rename");
  CheckName(path, "rename");
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(),
                  RENAME_EXCHANGE) == 0) {
    if (::unlink(temp.c_str()) == 0) return;
    // The old entry cannot go (it is a folder, say): swap back, and let the
    // rename below meet and report what a rename meets.
    ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(),
                RENAME_EXCHANGE);
  }
#endif
  // No `path` yet, or no swapping on this host or file system.
  Rename(temp, path);
}

void HostFileSystem::Remove(const std::string& path) {
  CheckName(path, "remove");
  if (::unlink(path.c_str()) == 0) return;
  std::error_code ec = LastError();
  // Linux says EISDIR, POSIX allows EPERM for a folder.
  if (ec == std::errc::operation_not_permitted &&
      Stat(path) == EntryKind::kDirectory) {
    throw DosError(kPathFileAccessError, "remove " + path + ": a directory");
  }
  ThrowFor(ec, "remove", path);
}

void HostFileSystem::MakeDirectory(const std::string& path) {
  CheckName(path, "mkdir");
  if (::mkdir(path.c_str(), 0777) != 0) ThrowFor(LastError(), "mkdir", path);
}

}  // namespace dos

namespace dos {

std::optional<std::string> HostFileSystem::Identity(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::optional<std::string> HostFileSystem::DirectoryStamp(
    const std::string& dir) {
  if (dir.find('\0') != std::string::npos) return std::nullopt;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  // The change time moves with every entry created, renamed or removed;
  // the inode and device tell a folder replaced by another. Kept as the
  // raw numbers: it is compared, never shown.
  const long long parts[] = {static_cast<long long>(st.st_dev),
                             static_cast<long long>(st.st_ino),
                             static_cast<long long>(st.st_ctim.tv_sec),
                             static_cast<long long>(st.st_ctim.tv_nsec),
                             static_cast<long long>(st.st_mtim.tv_sec),
                             static_cast<long long>(st.st_mtim.tv_nsec),
                             static_cast<long long>(st.st_size)};
  return std::string(reinterpret_cast<const char*>(parts), sizeof parts);
}

}  // namespace dos
