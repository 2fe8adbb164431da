// The POSIX host of the storage (storage/host_file_system.h): the
// operations of the seam. Its parts each do one job: the streams
// (host_streams.h), the rules for special files and links
// (special_files.h), the flushes (flusher.h), the early writeback
// (writeback.h) and the copies begun ahead (copies_ahead.h); host_errors.h
// turns a failure into its DOS number. Every call is binary (no text mode
// exists on POSIX), every descriptor is opened close-on-exec.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/host_file_system.h"
#include "dos/storage/posix/copies_ahead.h"
#include "dos/storage/posix/flusher.h"
#include "dos/storage/posix/host_errors.h"
#include "dos/storage/posix/host_streams.h"
#include "dos/storage/posix/special_files.h"
#include "dos/storage/posix/writeback.h"
#include "dos/storage/storage_limits.h"
#include "dos/storage/temp_names.h"

namespace dos {

using posix::CheckName;
using posix::Classify;
using posix::HostKeptFile;
using posix::HostReadStream;
using posix::HostSpillFile;
using posix::HostWriteStream;
using posix::IdentityOf;
using posix::LastError;
using posix::OpenNoFollow;
using posix::OpenUnnamed;
using posix::ReadStreamOn;
using posix::RequireRegular;
using posix::TargetInOwnFolder;
using posix::ThrowFor;

// What the host keeps between calls: the threads it started (each
// starts with the first work it has), the folders a flush opened, and the
// copies begun ahead.
struct HostFileSystem::State {
  std::shared_ptr<posix::Flusher> flusher;
  // Shared with the files it writes.
  std::shared_ptr<posix::Writeback> writeback;
  const std::shared_ptr<posix::Writeback>& Writeback() {
    if (writeback == nullptr) writeback = std::make_shared<posix::Writeback>();
    return writeback;
  }
  posix::CopiesAhead ahead;
  // The spill arena of each folder spill files were asked for in, while a
  // spill file uses it.
  std::map<std::string, std::weak_ptr<posix::SpillArena>> arenas;
};

HostFileSystem::HostFileSystem() : state_(std::make_unique<State>()) {}
HostFileSystem::~HostFileSystem() = default;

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
  info.identity = IdentityOf(st);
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
  return std::make_unique<HostWriteStream>(fd, path, true, state_->Writeback());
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
  return std::make_unique<HostWriteStream>(fd, path, true, state_->Writeback());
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
  if (in != nullptr && out != nullptr && state_->ahead.Take(*in, *out)) {
    return;
  }
  if (in != nullptr && out != nullptr) {
    // The kernel copies from file to file without the bytes passing through
    // this process. Where it cannot (another file system, an appending
    // output, an old kernel) or fails, the plain copy below takes over from
    // wherever it stopped, as both offsets have moved by what it copied, and
    // meets and reports a lasting failure (a full disk) itself. It also
    // confirms the end with one read, unless the copy ended exactly at the
    // size the file had when opened; some kernels report a copy of nothing
    // for files whose size they do not know (those in /proc).
    const int out_fd = out->FlushedFd();
    constexpr std::size_t kAsk = std::size_t{1} << 30;
    for (;;) {
      loff_t offset = static_cast<loff_t>(in->position().value_or(0));
      // A positioned stream reads a window, which the copy must not pass.
      std::size_t ask = kAsk;
      if (in->position() && in->size()) {
        if (*in->position() >= *in->size()) break;
        ask = static_cast<std::size_t>(
            std::min<std::uint64_t>(kAsk, *in->size() - *in->position()));
      }
      ssize_t copied =
          ::copy_file_range(in->fd(), in->position() ? &offset : nullptr,
                            out_fd, nullptr, ask, 0);
      if (copied > 0) {
        in->Advanced(static_cast<std::size_t>(copied), ask);
        out->Wrote(static_cast<std::uint64_t>(copied));
        if (in->Remaining() == std::uint64_t{0}) break;
        continue;
      }
      if (copied < 0 && errno == EINTR) continue;
      break;
    }
  }
  FileSystem::Copy(from, to);
}

std::unique_ptr<HeldBytes> HostFileSystem::Keep(
    std::unique_ptr<ReadStream>& stream) {
  auto* in = dynamic_cast<HostReadStream*>(stream.get());
  if (in == nullptr || !in->owns_fd() || !in->size() ||
      *in->size() < limits::kSmallestKeptFile || !HostKeptFile::Room()) {
    return nullptr;
  }
  auto kept = std::make_unique<HostKeptFile>(in->Release(), in->path(),
                                             *in->size(), in->mtime());
  stream.reset();
  return kept;
}

void HostFileSystem::SetModificationTime(const std::string& path,
                                         std::int64_t mtime) {
  CheckName(path, "touch");
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(mtime);
  times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    ThrowFor(LastError(), "touch", path);
  }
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

std::optional<std::string> HostFileSystem::Identity(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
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

void HostFileSystem::PrepareCopy(const std::string& source,
                                 const std::string& dir) {
  state_->ahead.Prepare(source, dir);
}

namespace {

// A spill arena for the folder `dir`.
std::shared_ptr<posix::SpillArena> OpenArena(const std::string& dir) {
  // Near the folder first, so that a file written out later is copied
  // within one file system; then the system's temporary folder.
  for (const char* where : {dir.c_str(), P_tmpdir}) {
    const int fd = OpenUnnamed(where);
    if (fd >= 0) return std::make_shared<posix::SpillArena>(fd, where);
  }
  // No unnamed files: a hidden name, taken and let go at once.
  for (;;) {
    const std::string path = NextTempPath(dir, kSpillTarget);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      ThrowFor(LastError(), "spill", path);
    }
    ::unlink(path.c_str());
    return std::make_shared<posix::SpillArena>(fd, path);
  }
}

}  // namespace

std::unique_ptr<SpillFile> HostFileSystem::CreateSpillFile(
    const std::string& dir) {
  CheckName(dir, "spill");
  std::weak_ptr<posix::SpillArena>& known = state_->arenas[dir];
  std::shared_ptr<posix::SpillArena> arena = known.lock();
  if (arena == nullptr) {
    arena = OpenArena(dir);
    known = arena;
  }
  return std::make_unique<HostSpillFile>(std::move(arena));
}

std::unique_ptr<PendingFlush> HostFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) CheckName(dir, "flush");
  std::shared_ptr<posix::Flusher>& flusher = state_->flusher;
  if (flusher == nullptr) flusher = std::make_shared<posix::Flusher>();
  return flusher->Start(flusher->FileSystemsOf(dirs));
}

}  // namespace dos
