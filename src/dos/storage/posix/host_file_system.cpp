// The POSIX host of the storage (storage/host_file_system.h). Every call is
// binary (no text mode exists on POSIX), every descriptor is opened
// close-on-exec, and every failure becomes its DOS error number (the table
// in docs/formats.md).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/host_file_system.h"
#include "dos/storage/temp_names.h"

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
  // `size` is the file's size at opening where it is a regular file. A
  // stream with a `position` reads there (pread) and leaves the
  // descriptor's own offset alone; it does not own the descriptor (a spill
  // file's, shared by its readers).
  HostReadStream(int fd, std::string path, std::optional<std::uint64_t> size,
                 std::optional<std::uint64_t> position = std::nullopt,
                 struct timespec mtime = {})
      : fd_(fd),
        path_(std::move(path)),
        size_(size),
        position_(position),
        consumed_(position.value_or(0)),
        mtime_(mtime) {}
  ~HostReadStream() override {
    if (!position_ && fd_ >= 0) ::close(fd_);
  }
  HostReadStream(const HostReadStream&) = delete;
  HostReadStream& operator=(const HostReadStream&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::optional<std::uint64_t>& size() const { return size_; }
  // Whether the stream owns its descriptor (it is not positioned).
  bool owns_fd() const { return !position_ && fd_ >= 0; }
  const struct timespec& mtime() const { return mtime_; }
  // Gives up the descriptor, which the stream then no longer reads.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    at_end_ = true;
    return fd;
  }
  // Bytes read so far (or skipped to, for a positioned stream).
  std::uint64_t consumed() const { return consumed_; }
  // Where a positioned stream reads next; null for one that reads at the
  // descriptor's offset.
  std::optional<std::uint64_t>& position() { return position_; }

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_) return 0;
    for (;;) {
      ssize_t got = position_
                        ? ::pread(fd_, buf, n, static_cast<off_t>(*position_))
                        : ::read(fd_, buf, n);
      if (got >= 0) {
        Advanced(static_cast<std::size_t>(got), n);
        return static_cast<std::size_t>(got);
      }
      if (errno == EINTR) continue;
      ThrowFor(LastError(), "read", path_);
    }
  }

  std::optional<std::uint64_t> Remaining() const override {
    if (!size_ || consumed_ > *size_) return std::nullopt;
    return *size_ - consumed_;
  }

  // Counts `got` bytes moved of `asked`. A regular file that gave less than
  // asked, exactly at the size it had when opened, has ended: the read of
  // nothing that would confirm it is spared (a run reads thousands of small
  // files). A file whose size the host does not know (those in /proc say
  // 0) never ends this way.
  void Advanced(std::size_t got, std::size_t asked) {
    consumed_ += got;
    if (position_) *position_ += got;
    if (got < asked && size_ && consumed_ == *size_) at_end_ = true;
  }

 private:
  int fd_;
  std::string path_;
  std::optional<std::uint64_t> size_;
  std::optional<std::uint64_t> position_;
  std::uint64_t consumed_;  // the offset reached
  bool at_end_ = false;
  struct timespec mtime_;  // when opened
};

// A file written at least this large is handed to the disk when it is
// closed (see HostWriteStream::Close).
constexpr std::uint64_t kEarlyWritebackFrom = std::uint64_t{1} << 20;

}  // namespace

// Hands closed files to the disk (sync_file_range, SYNC_FILE_RANGE_WRITE)
// on a thread of its own: starting the writing of a large file costs the
// caller the allocation of its blocks and the submission of its pages,
// which the run need not wait for. Each file comes as a descriptor of its
// own, closed once handed on.
class HostWriteback {
 public:
  HostWriteback() = default;
  ~HostWriteback() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (const int fd : queue_) ::close(fd);
  }
  HostWriteback(const HostWriteback&) = delete;
  HostWriteback& operator=(const HostWriteback&) = delete;

  // Takes `fd` (a duplicate the caller gives up). The thread starts with
  // the first: a run of small mail never starts it.
  void Hand(int fd) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(fd);
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const int fd = queue_.front();
      queue_.pop_front();
      lock.unlock();
      // Only a hint: what is durable is what a flush said.
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      ::close(fd);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

class HostFlusher;
struct Prepared;

// What the host keeps between calls: the threads it started and the copies
// it began ahead.
struct HostFileSystem::State {
  // Started by the first flush; its thread and open folders last as long
  // as the file system.
  std::shared_ptr<HostFlusher> flusher;
  // Shared with the files it writes; its thread starts with the first
  // large file closed (see HostWriteStream::Close).
  std::shared_ptr<HostWriteback> writeback;
  const std::shared_ptr<HostWriteback>& Writeback();
  // Copies begun by PrepareCopy and not taken yet.
  std::vector<std::unique_ptr<Prepared>> prepared;
  // Ends a copy begun ahead for `from` into `to` (host streams), if there
  // is one and it still holds; false otherwise (the copy is then made as
  // usual).
  bool TakePrepared(ReadStream& from, WriteStream& to);
};

namespace {

class HostWriteStream : public WriteStream {
 public:
  // `keep_room`: the buffer's room is kept between flushes (a stream
  // written through); a spill file's lets it go, as thousands of them may
  // stay open.
  HostWriteStream(int fd, std::string path, bool keep_room = true,
                  std::shared_ptr<HostWriteback> writeback = nullptr)
      : fd_(fd),
        path_(std::move(path)),
        keep_room_(keep_room),
        writeback_(std::move(writeback)) {}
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

  // Bytes passed on to the descriptor so far.
  std::uint64_t written() const { return written_; }
  // Nothing was written yet, not even into the buffer.
  bool untouched() const { return written_ == 0 && buffer_.empty(); }
  const std::string& path() const { return path_; }
  // Counts bytes that reached the descriptor without Write (a kernel copy).
  void Wrote(std::uint64_t n) { written_ += n; }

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
      Empty();
      throw;
    }
    Empty();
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
    if (writeback_ && written_ >= kEarlyWritebackFrom) {
      // The disk begins taking a large file now, beside the run, rather
      // than in the next flush (durability.md), where the spool's folder
      // would wait behind its bytes and every new file there with it. Only
      // a hint: without a descriptor to hand on, nothing is lost.
      const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy >= 0) writeback_->Hand(copy);
    }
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
      written_ += static_cast<std::uint64_t>(put);
    }
  }

  void Empty() {
    if (keep_room_) {
      buffer_.clear();
    } else {
      std::string().swap(buffer_);
    }
  }

  int fd_;
  std::string path_;
  bool keep_room_;
  std::shared_ptr<HostWriteback> writeback_;
  std::string buffer_;
  std::uint64_t written_ = 0;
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
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Keeps `fd` only when it is a regular file; throws 75 (closing it)
// otherwise. `operation` and `path` name it in the message.
int RequireRegular(int fd, const char* operation, const std::string& path,
                   struct stat* seen = nullptr) {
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
  return std::make_unique<HostReadStream>(
      fd, path, static_cast<std::uint64_t>(st.st_size), std::nullopt,
      st.st_mtim);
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

// A file without a name: its appender owns the descriptor, its readers
// share it at their own offsets.
class HostSpillFile : public SpillFile {
 public:
  HostSpillFile(int fd, std::string where)
      : appender_(fd, where, /*keep_room=*/false), where_(where) {}

  WriteStream& Appender() override { return appender_; }

  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override {
    const int fd = appender_.FlushedFd();
    const std::uint64_t size = appender_.written();
    return std::make_unique<HostReadStream>(fd, where_, size,
                                            std::min(offset, size));
  }

  std::uint64_t Size() override {
    appender_.FlushedFd();
    return appender_.written();
  }

 private:
  HostWriteStream appender_;
  std::string where_;
};

// A file kept open for its bytes: read at any offset after checking that
// the file was not changed since it was opened (its size and modification
// time are those it had then).
class HostKeptFile : public HeldBytes {
 public:
  HostKeptFile(int fd, std::string path, std::uint64_t size,
               struct timespec mtime)
      : fd_(fd), path_(std::move(path)), size_(size), mtime_(mtime) {
    ++open_count;
  }
  ~HostKeptFile() override {
    ::close(fd_);
    --open_count;
  }
  HostKeptFile(const HostKeptFile&) = delete;
  HostKeptFile& operator=(const HostKeptFile&) = delete;

  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override {
    // Looked at again only once the last look is older than a moment: a
    // message's few reads of its work copy cost one.
    const auto now = std::chrono::steady_clock::now();
    if (now - checked_ >= kRecheck) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) ThrowFor(LastError(), "read", path_);
      if (static_cast<std::uint64_t>(st.st_size) != size_ ||
          st.st_mtim.tv_sec != mtime_.tv_sec ||
          st.st_mtim.tv_nsec != mtime_.tv_nsec) {
        throw DosError(kDeviceIoError,
                       "read " + path_ + ": changed since it was copied");
      }
      checked_ = now;
    }
    return std::make_unique<HostReadStream>(fd_, path_, size_,
                                            std::min(offset, size_));
  }
  std::uint64_t Size() override { return size_; }

  // How many files may be kept open: a quarter of what the process may
  // open, at most 1024.
  static bool Room() {
    static const long limit = [] {
      struct rlimit rl;
      if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 ||
          rl.rlim_cur == RLIM_INFINITY) {
        return 1024L;
      }
      return std::min(1024L, static_cast<long>(rl.rlim_cur / 4));
    }();
    return open_count < limit;
  }

 private:
  static constexpr std::chrono::milliseconds kRecheck{200};
  static inline long open_count = 0;
  int fd_;
  std::string path_;
  std::uint64_t size_;
  struct timespec mtime_;
  std::chrono::steady_clock::time_point checked_{};
};

// An unnamed file in the folder `dir` (O_TMPFILE); -1 with errno set where
// the host or the folder's file system has none.
int OpenUnnamed(const std::string& dir) {
#ifdef O_TMPFILE
  return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)dir;
  errno = EOPNOTSUPP;
  return -1;
#endif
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

const std::shared_ptr<HostWriteback>& HostFileSystem::State::Writeback() {
  if (writeback == nullptr) writeback = std::make_shared<HostWriteback>();
  return writeback;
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

// A copy begun ahead by PrepareCopy: the source as it was when opened, the
// hidden file it is copied into, and the thread copying it.
struct Prepared {
  std::string source;
  struct stat seen {};
  std::string temp;
  std::thread thread;
  bool ok = false;  // the thread's, read once it has ended
};

namespace {

// A copy is begun ahead only for a file this large: a small one costs less
// than the thread.
constexpr off_t kPrepareFrom = off_t{1} << 20;
// And only for so many at once (a message's pair).
constexpr std::size_t kMostPrepared = 4;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

void HostFileSystem::PrepareCopy(const std::string& source,
                                 const std::string& dir) {
  if (source.find('\0') != std::string::npos ||
      dir.find('\0') != std::string::npos) {
    return;
  }
  std::vector<std::unique_ptr<Prepared>>& begun = state_->prepared;
  if (begun.size() >= kMostPrepared) return;
  for (const auto& prepared : begun) {
    if (prepared->source == source) return;
  }
  const int in = OpenNoFollow(source);
  if (in < 0) return;
  auto prepared = std::make_unique<Prepared>();
  prepared->source = source;
  if (::fstat(in, &prepared->seen) != 0 || !S_ISREG(prepared->seen.st_mode) ||
      prepared->seen.st_size < kPrepareFrom) {
    ::close(in);
    return;
  }
  int out = -1;
  for (int tries = 0; tries < 100 && out < 0; ++tries) {
    prepared->temp = NextTempPath(dir, HostBaseName(source));
    out = ::open(prepared->temp.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    ::close(in);
    return;
  }
  Prepared* copy = prepared.get();
  const off_t size = prepared->seen.st_size;
  prepared->thread = std::thread([copy, in, out, size] {
    bool ok = true;
    for (off_t done = 0; done < size;) {
      const ssize_t moved = ::copy_file_range(
          in, nullptr, out, nullptr, static_cast<std::size_t>(size - done), 0);
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0) {
        ok = false;  // made the ordinary way when it is asked for
        break;
      }
      done += moved;
    }
    if (ok) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(out) != 0) ok = false;
    ::close(in);
    copy->ok = ok;
  });
  begun.push_back(std::move(prepared));
}

bool HostFileSystem::State::TakePrepared(ReadStream& from, WriteStream& to) {
  if (prepared.empty()) return false;
  auto& in = dynamic_cast<HostReadStream&>(from);
  auto& out = dynamic_cast<HostWriteStream&>(to);
  if (in.consumed() != 0 || !out.untouched()) return false;
  auto it = std::find_if(prepared.begin(), prepared.end(), [&](const auto& p) {
    return p->source == in.path() &&
           HostParent(p->temp) == HostParent(out.path());
  });
  if (it == prepared.end()) return false;
  std::unique_ptr<Prepared> taken = std::move(*it);
  prepared.erase(it);
  taken->thread.join();
  // Still the file that was copied, and the copy whole: it takes the new
  // file's name (empty until now), and holds what a copy now would.
  struct stat now;
  const bool same = taken->ok && ::fstat(in.fd(), &now) == 0 &&
                    SameFile(now, taken->seen) && in.size() &&
                    *in.size() == static_cast<std::uint64_t>(now.st_size);
  if (!same || ::rename(taken->temp.c_str(), out.path().c_str()) != 0) {
    ::unlink(taken->temp.c_str());
    return false;
  }
  const auto size = static_cast<std::uint64_t>(taken->seen.st_size);
  in.Advanced(static_cast<std::size_t>(size),
              static_cast<std::size_t>(size) + 1);
  out.Wrote(size);
  return true;
}

void HostFileSystem::Copy(ReadStream& from, WriteStream& to) {
  auto* in = dynamic_cast<HostReadStream*>(&from);
  auto* out = dynamic_cast<HostWriteStream*>(&to);
  if (in != nullptr && out != nullptr && state_->TakePrepared(from, to)) {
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
      ssize_t copied =
          ::copy_file_range(in->fd(), in->position() ? &offset : nullptr,
                            out_fd, nullptr, kAsk, 0);
      if (copied > 0) {
        in->Advanced(static_cast<std::size_t>(copied), kAsk);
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

std::unique_ptr<SpillFile> HostFileSystem::CreateSpillFile(
    const std::string& dir) {
  CheckName(dir, "spill");
  // Near the folder first, so that a file written out later is copied
  // within one file system; then the system's temporary folder.
  for (const char* where : {dir.c_str(), P_tmpdir}) {
    const int fd = OpenUnnamed(where);
    if (fd >= 0) return std::make_unique<HostSpillFile>(fd, where);
  }
  // No unnamed files: a hidden name, taken and let go at once.
  for (;;) {
    std::unique_ptr<SpillFile> named;
    char name[40];
    static unsigned counter = 0;
    std::snprintf(name, sizeof name, ".attxfer-spill-%06u.tmp",
                  counter++ % 1000000u);
    const std::string path = HostChild(dir, name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      ThrowFor(LastError(), "spill", path);
    }
    ::unlink(path.c_str());
    return std::make_unique<HostSpillFile>(fd, path);
  }
}

std::unique_ptr<HeldBytes> HostFileSystem::Keep(
    std::unique_ptr<ReadStream>& stream) {
  auto* in = dynamic_cast<HostReadStream*>(stream.get());
  if (in == nullptr || !in->owns_fd() || !in->size() || !HostKeptFile::Room()) {
    return nullptr;
  }
  auto kept = std::make_unique<HostKeptFile>(in->Release(), in->path(),
                                             *in->size(), in->mtime());
  stream.reset();
  return kept;
}

// syncfs on each distinct file system, on one thread of the run's own: the
// run goes on with the next messages while the disk takes what it was
// given. One thread for every flush of the run, and the folders opened once:
// a thread and three calls per flush were a fifth of a run's system calls.
class HostFlusher {
 public:
  struct Request {
    std::vector<int> fds;  // the flusher's, one per file system
    bool done = false;     // under the flusher's mutex
    int error = 0;
  };

  HostFlusher() : thread_([this] { Run(); }) {}
  ~HostFlusher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    for (const auto& [dir, folder] : folders_) ::close(folder.fd);
  }
  HostFlusher(const HostFlusher&) = delete;
  HostFlusher& operator=(const HostFlusher&) = delete;

  // The folders' file systems, each once; throws 76 for a missing folder.
  std::vector<int> FileSystemsOf(const std::vector<std::string>& dirs) {
    std::vector<int> fds;
    std::vector<dev_t> devices;
    for (const std::string& dir : dirs) {
      auto it = folders_.find(dir);
      if (it == folders_.end()) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) ThrowFor(LastError(), "flush", dir);
        struct stat st;
        if (::fstat(fd, &st) != 0) {
          const std::error_code ec = LastError();
          ::close(fd);
          ThrowFor(ec, "flush", dir);
        }
        it = folders_.emplace(dir, Folder{fd, st.st_dev}).first;
      }
      // One flush per file system covers every folder on it.
      if (std::find(devices.begin(), devices.end(), it->second.device) ==
          devices.end()) {
        devices.push_back(it->second.device);
        fds.push_back(it->second.fd);
      }
    }
    return fds;
  }

  std::shared_ptr<Request> Start(std::vector<int> fds) {
    auto request = std::make_shared<Request>();
    request->fds = std::move(fds);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(request);
    }
    wake_.notify_all();
    return request;
  }

  bool Done(const Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    return request.done;
  }

  void Wait(const Request& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&request] { return request.done; });
  }

 private:
  struct Folder {
    int fd;
    dev_t device;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Every request is carried out, also when the run is ending: a
      // removal may be waiting for it.
      if (queue_.empty()) return;
      std::shared_ptr<Request> request = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      int error = 0;
      for (const int fd : request->fds) {
        if (::syncfs(fd) != 0 && error == 0) error = errno;
      }
      lock.lock();
      request->error = error;
      request->done = true;
      finished_.notify_all();
    }
  }

  std::map<std::string, Folder> folders_;  // the caller's thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Request>> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the rest is made
};

namespace {

class HostFlush : public PendingFlush {
 public:
  HostFlush(std::shared_ptr<HostFlusher> flusher,
            std::shared_ptr<HostFlusher::Request> request)
      : flusher_(std::move(flusher)), request_(std::move(request)) {}
  ~HostFlush() override { flusher_->Wait(*request_); }
  HostFlush(const HostFlush&) = delete;
  HostFlush& operator=(const HostFlush&) = delete;

  bool Done() override { return flusher_->Done(*request_); }

  void Wait() override {
    flusher_->Wait(*request_);
    if (request_->error != 0) {
      const std::error_code ec(request_->error, std::generic_category());
      throw DosError(ErrorNumberFor(ec, true), "flush: " + ec.message());
    }
  }

 private:
  std::shared_ptr<HostFlusher> flusher_;
  std::shared_ptr<HostFlusher::Request> request_;
};

}  // namespace

HostFileSystem::HostFileSystem() : state_(std::make_unique<State>()) {}
HostFileSystem::~HostFileSystem() {
  // A copy begun ahead that nobody asked for leaves nothing behind.
  for (const auto& prepared : state_->prepared) {
    prepared->thread.join();
    ::unlink(prepared->temp.c_str());
  }
}

std::unique_ptr<PendingFlush> HostFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) CheckName(dir, "flush");
  std::shared_ptr<HostFlusher>& flusher = state_->flusher;
  if (flusher == nullptr) flusher = std::make_shared<HostFlusher>();
  std::vector<int> fds = flusher->FileSystemsOf(dirs);
  return std::make_unique<HostFlush>(flusher, flusher->Start(std::move(fds)));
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
