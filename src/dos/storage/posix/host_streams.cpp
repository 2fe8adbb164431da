#include "dos/storage/posix/host_streams.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "dos/dos_error.h"
#include "dos/storage/posix/host_errors.h"
#include "dos/storage/posix/writeback.h"
#include "dos/storage/storage_limits.h"

namespace dos::posix {

HostReadStream::HostReadStream(int fd, std::string path,
                               std::optional<std::uint64_t> size,
                               std::optional<std::uint64_t> position,
                               struct timespec mtime)
    : fd_(fd),
      path_(std::move(path)),
      size_(size),
      position_(position),
      consumed_(position.value_or(0)),
      mtime_(mtime) {}

HostReadStream::~HostReadStream() {
  if (!position_ && fd_ >= 0) ::close(fd_);
}

int HostReadStream::Release() {
  const int fd = fd_;
  fd_ = -1;
  at_end_ = true;
  return fd;
}

std::size_t HostReadStream::Read(char* buf, std::size_t n) {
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

std::optional<std::uint64_t> HostReadStream::Remaining() const {
  if (!size_ || consumed_ > *size_) return std::nullopt;
  return *size_ - consumed_;
}

void HostReadStream::Advanced(std::size_t got, std::size_t asked) {
  consumed_ += got;
  if (position_) *position_ += got;
  if (got < asked && size_ && consumed_ == *size_) at_end_ = true;
}

HostWriteStream::HostWriteStream(int fd, std::string path, bool keep_room,
                                 std::shared_ptr<Writeback> writeback)
    : fd_(fd),
      path_(std::move(path)),
      keep_room_(keep_room),
      writeback_(std::move(writeback)) {}

HostWriteStream::~HostWriteStream() {
  if (fd_ < 0) return;
  // An abandoned stream keeps what it was given as far as the host lets
  // it; failures here have nobody to report to.
  try {
    Flush();
  } catch (const DosError&) {
  }
  ::close(fd_);
}

int HostWriteStream::FlushedFd() {
  if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
  Flush();
  return fd_;
}

void HostWriteStream::Write(std::string_view bytes) {
  if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
  if (buffer_.size() + bytes.size() > limits::kHostWriteBuffer) Flush();
  if (bytes.size() >= limits::kHostWriteBuffer) {
    WriteAll(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void HostWriteStream::Flush() {
  if (buffer_.empty()) return;
  try {
    WriteAll(buffer_);
  } catch (...) {
    Empty();
    throw;
  }
  Empty();
}

void HostWriteStream::Close() {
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
  if (writeback_ && written_ >= limits::kLargeFile) {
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

void HostWriteStream::WriteAll(std::string_view bytes) {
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

void HostWriteStream::Empty() {
  if (keep_room_) {
    buffer_.clear();
  } else {
    std::string().swap(buffer_);
  }
}

std::unique_ptr<ReadStream> HostSpillFile::ReadFrom(std::uint64_t offset) {
  const int fd = appender_.FlushedFd();
  const std::uint64_t size = appender_.written();
  return std::make_unique<HostReadStream>(fd, where_, size,
                                          std::min(offset, size));
}

std::uint64_t HostSpillFile::Size() {
  appender_.FlushedFd();
  return appender_.written();
}

int OpenUnnamed(const std::string& dir) {
#ifdef O_TMPFILE
  return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)dir;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

HostKeptFile::HostKeptFile(int fd, std::string path, std::uint64_t size,
                           struct timespec mtime)
    : fd_(fd), path_(std::move(path)), size_(size), mtime_(mtime) {
  ++open_count;
}

HostKeptFile::~HostKeptFile() {
  ::close(fd_);
  --open_count;
}

std::unique_ptr<ReadStream> HostKeptFile::ReadFrom(std::uint64_t offset) {
  // Looked at again only once the last look is older than a moment: a
  // message's few reads of its work copy cost one.
  const auto now = std::chrono::steady_clock::now();
  if (now - checked_ >= limits::kKeptFileRecheck) {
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

bool HostKeptFile::Room() {
  static const long limit = [] {
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
      return limits::kMostKeptFiles;
    }
    return std::min(limits::kMostKeptFiles, static_cast<long>(rl.rlim_cur / 4));
  }();
  return open_count < limit;
}

}  // namespace dos::posix
