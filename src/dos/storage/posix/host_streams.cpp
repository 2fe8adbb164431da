/*
 * Moves file bytes between POSIX descriptors and the storage layer's stream interfaces. Writes
 * gather in a buffer and go to the descriptor when it would overflow, on a flush or at close;
 * spill data goes on from its buffer into an arena shared by several spill files, which remember
 * the ranges they were given. Reads go either through a descriptor's own offset or by pread at a
 * position the stream tracks itself, so many readers can share one descriptor. Interrupted reads
 * and writes are retried, and other host errors leave through ThrowFor. A spill file must flush
 * its appender before its ranges or size are used.
 */
#include "dos/storage/posix/host_streams.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "dos/dos_error.h"
#include "dos/storage/posix/host_errors.h"
#include "dos/storage/posix/special_files.h"
#include "dos/storage/posix/writeback.h"
#include "dos/storage/storage_limits.h"

namespace dos::posix {

// consumed_ starts at the position, so Remaining needs no case of its own for positioned streams:
// with size 100 and position 40 it gives 60.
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
  // A positioned stream only borrows its descriptor, and Release leaves -1 behind, so neither is
  // closed here.
  if (!position_ && fd_ >= 0) ::close(fd_);
}

int HostReadStream::Release() {
  const int fd = fd_;
  fd_ = -1;
  // Makes later reads return 0 instead of calling read on descriptor -1.
  at_end_ = true;
  return fd;
}

std::size_t HostReadStream::Read(char* buf, std::size_t n) {
  if (at_end_) return 0;
  if (position_ && size_) {
    // A window of a file shared with others' bytes (a spill arena) ends
    // at its size.
    if (*position_ >= *size_) return 0;
    // Size and position are both offsets in the file, not lengths: at position 90 of size 100, a
    // request for 64 becomes 10.
    n = static_cast<std::size_t>(
        std::min<std::uint64_t>(n, *size_ - *position_));
  }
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
  // A file may yield more than its size at opening. The remainder is then unknown, and subtracting
  // would wrap around.
  if (!size_ || consumed_ > *size_) return std::nullopt;
  return *size_ - consumed_;
}

std::optional<FileInfo> HostReadStream::OpenedInfo() const {
  if (!identity_known_ || !size_) return std::nullopt;
  struct stat st {};
  st.st_dev = dev_;
  st.st_ino = ino_;
  FileInfo info;
  info.size = *size_;
  info.mtime = static_cast<std::int64_t>(mtime_.tv_sec);
  info.identity = IdentityOf(st);
  return info;
}

void HostReadStream::Advanced(std::size_t got, std::size_t asked) {
  consumed_ += got;
  if (position_) *position_ += got;
  // With size 10, a read asking 4096 and getting 10 ends the stream. A read asking exactly 10 does
  // not, as it was not short; the next one gets 0 and ends it.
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

// The stream still owns the descriptor. A caller that moves bytes into it directly must report
// them through Wrote, or written() and the large file test in Close fall short.
int HostWriteStream::FlushedFd() {
  if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
  Flush();
  return fd_;
}

void HostWriteStream::Write(std::string_view bytes) {
  if (fd_ < 0) throw std::logic_error("write to a closed stream " + path_);
  // Flushing first keeps the bytes in order. With a limit of 100 and 80 buffered, a write of 30
  // flushes the 80 and buffers the 30. A write of 100 or more always finds the buffer empty when
  // it goes straight to the descriptor.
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
    // Cleared before the error leaves, so that the destructor does not close the same number
    // again, which might by then belong to another file.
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
  // An interrupted close counts as done and is not retried, since the number may already be free
  // and in use elsewhere.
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
    // A write may take only part of the bytes; the loop goes on with the rest. What was taken is
    // counted at once, even if a later piece fails.
    bytes.remove_prefix(static_cast<std::size_t>(put));
    written_ += static_cast<std::uint64_t>(put);
  }
}

void HostWriteStream::Empty() {
  if (keep_room_) {
    buffer_.clear();
  } else {
    // clear() would keep the capacity; swapping with an empty string gives the memory back.
    std::string().swap(buffer_);
  }
}

SpillArena::~SpillArena() { ::close(fd_); }

std::size_t SpillArena::WriteAt(std::string_view bytes, std::uint64_t offset) {
  for (;;) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put > 0) return static_cast<std::size_t>(put);
    if (put < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so one is supplied for LastError. The bytes must therefore
    // not be empty, which Append's loop ensures.
    if (put == 0) errno = EIO;
    ThrowFor(LastError(), "write", where_);
  }
}

// The arena keeps its length and its end never moves back, so offsets held by other spill files
// stay valid and a released range is not handed out again.
void SpillArena::Release(std::uint64_t offset, std::uint64_t size) {
#if defined(FALLOC_FL_PUNCH_HOLE) && defined(FALLOC_FL_KEEP_SIZE)
  // Only a saving: where the file system cannot punch holes, the bytes go
  // when the arena does.
  ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
              static_cast<off_t>(offset), static_cast<off_t>(size));
#else
  (void)offset;
  (void)size;
#endif
}

// A spill file's bytes that lie in more than one range (spill files
// written by turns): read range by range, at positions of its own.
class HostSpillFile::RangesReadStream : public ReadStream {
 public:
  RangesReadStream(int fd, std::string where, std::vector<Range> ranges,
                   std::uint64_t skip)
      : fd_(fd), where_(std::move(where)), ranges_(std::move(ranges)) {
    for (const Range& range : ranges_) remaining_ += range.size;
    // Ranges of 10 and 5 with a skip of 12 start at index 1, 2 bytes in, with 3 remaining. The
    // skip must not exceed the total, or remaining_ would wrap; ReadFrom clamps it.
    for (; index_ < ranges_.size() && skip >= ranges_[index_].size; ++index_) {
      skip -= ranges_[index_].size;
      remaining_ -= ranges_[index_].size;
    }
    in_range_ = skip;
    remaining_ -= skip;
  }

  std::size_t Read(char* buf, std::size_t n) override {
    while (index_ < ranges_.size() && in_range_ == ranges_[index_].size) {
      ++index_;
      in_range_ = 0;
    }
    // A request for nothing must return here, as the loop below takes a pread of 0 bytes for an
    // error.
    if (index_ == ranges_.size() || n == 0) return 0;
    const Range& range = ranges_[index_];
    // One read never crosses into the next range: with 2 bytes left in this one, a request for 8
    // gives 2. A short result is thus not the end; only 0 is.
    n = static_cast<std::size_t>(
        std::min<std::uint64_t>(n, range.size - in_range_));
    for (;;) {
      const ssize_t got =
          ::pread(fd_, buf, n, static_cast<off_t>(range.at + in_range_));
      if (got > 0) {
        in_range_ += static_cast<std::uint64_t>(got);
        remaining_ -= static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) errno = EIO;  // the range was written: it cannot end
      ThrowFor(LastError(), "read", where_);
    }
  }
  std::optional<std::uint64_t> Remaining() const override { return remaining_; }

 private:
  int fd_;
  std::string where_;
  std::vector<Range> ranges_;
  std::size_t index_ = 0;
  std::uint64_t in_range_ = 0;
  std::uint64_t remaining_ = 0;
};

// Bytes still in the appender's buffer are dropped unwritten.
HostSpillFile::~HostSpillFile() {
  for (const Range& range : ranges_) arena_->Release(range.at, range.size);
}

void HostSpillFile::Put(std::string_view bytes) {
  arena_->Append(bytes, [this](std::uint64_t at, std::size_t n) {
    // A piece that follows the last range directly extends it: 50 bytes at 100 after {0, 100} make
    // {0, 150}. If another spill file took space in between, a new range begins. Ranges thus stay
    // in the file's logical order.
    if (!ranges_.empty() && ranges_.back().at + ranges_.back().size == at) {
      ranges_.back().size += n;
    } else {
      ranges_.push_back({at, n});
    }
    size_ += n;
  });
}

void HostSpillFile::Writer::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > limits::kHostWriteBuffer) Flush();
  if (bytes.size() >= limits::kHostWriteBuffer) {
    file_.Put(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void HostSpillFile::Writer::Flush() {
  if (buffer_.empty()) return;
  std::string bytes;
  bytes.swap(buffer_);  // its room goes with it, whatever happens
  file_.Put(bytes);
}

std::unique_ptr<ReadStream> HostSpillFile::ReadFrom(std::uint64_t offset) {
  // Buffered bytes have no range yet, so they must be placed before size_ and ranges_ are looked
  // at.
  appender_.Flush();
  offset = std::min(offset, size_);
  if (ranges_.size() <= 1) {
    // One window of the arena: a plain positioned stream, which the
    // kernel's file-to-file copy can take.
    const std::uint64_t at = ranges_.empty() ? 0 : ranges_.front().at;
    // Both numbers are arena offsets: a range at 4096 of 100 bytes, read from 30, gives a window
    // from 4126 to 4196.
    return std::make_unique<HostReadStream>(arena_->fd(), arena_->where(),
                                            at + size_, at + offset);
  }
  return std::make_unique<RangesReadStream>(arena_->fd(), arena_->where(),
                                            ranges_, offset);
}

std::uint64_t HostSpillFile::Size() {
  // Asking for the size may therefore write, and throw as a write does.
  appender_.Flush();
  return size_;
}

int OpenUnnamed(const std::string& dir) {
#ifdef O_TMPFILE
  return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)dir;
  // The same error open gives where the file system lacks unnamed files, so callers see one case.
  errno = EOPNOTSUPP;
  return -1;
#endif
}

HostKeptFile::HostKeptFile(int fd, std::string path, std::uint64_t size,
                           struct timespec mtime)
    : fd_(fd), path_(std::move(path)), size_(size), mtime_(mtime) {
  // Paired with the destructor's decrement; Room compares this count with its limit.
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
    // Moved only by a look that passed, so a file found changed is looked at again on the next
    // call.
    checked_ = now;
  }
  return std::make_unique<HostReadStream>(fd_, path_, size_,
                                          std::min(offset, size_));
}

bool HostKeptFile::Room() {
  // Worked out once, at the first call; a later change of the process's limit has no effect. A
  // soft limit of 1024 with a share of 8 gives 128, or kMostKeptFiles if that is less. An
  // unlimited value is a marker, not a count, so it must not reach the division.
  static const long limit = [] {
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
      return limits::kMostKeptFiles;
    }
    return std::min(limits::kMostKeptFiles,
                    static_cast<long>(rl.rlim_cur) / limits::kKeptFilesShare);
  }();
  return open_count < limit;
}

}  // namespace dos::posix
