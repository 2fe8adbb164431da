// The POSIX host's streams: a file being read (from its descriptor's
// offset, or at a position of its own, sharing a descriptor), a file being
// written (through a buffer; a large one handed to the disk when closed), a
// spill file without a name, and a spool file kept open for its bytes.
//
// Threads: a stream is used by one thread at a time. A stream that reads at
// a position of its own (HostSpillFile::ReadFrom, HostKeptFile::ReadFrom)
// shares only the descriptor, which pread leaves alone, so such streams may
// be read on other threads (detached reads) while the kept or spill file
// lives.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/storage/file_system.h"

namespace dos::posix {

class Writeback;

class HostReadStream : public ReadStream {
 public:
  // `size` is the file's size at opening where it is a regular file. A
  // stream with a `position` reads there (pread) and leaves the
  // descriptor's own offset alone, and ends at `size` (it reads a window of
  // the file); it does not own the descriptor (a spill file's or a kept
  // file's, shared by its readers).
  HostReadStream(int fd, std::string path, std::optional<std::uint64_t> size,
                 std::optional<std::uint64_t> position = std::nullopt,
                 struct timespec mtime = {});
  ~HostReadStream() override;
  HostReadStream(const HostReadStream&) = delete;
  HostReadStream& operator=(const HostReadStream&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::optional<std::uint64_t>& size() const { return size_; }
  // Whether the stream owns its descriptor (it is not positioned).
  bool owns_fd() const { return !position_ && fd_ >= 0; }
  const struct timespec& mtime() const { return mtime_; }
  // Gives up the descriptor, which the stream then no longer reads.
  int Release();
  // Bytes read so far (or skipped to, for a positioned stream).
  std::uint64_t consumed() const { return consumed_; }
  // Where a positioned stream reads next; null for one that reads at the
  // descriptor's offset.
  std::optional<std::uint64_t>& position() { return position_; }

  std::size_t Read(char* buf, std::size_t n) override;
  std::optional<std::uint64_t> Remaining() const override;
  std::optional<FileInfo> OpenedInfo() const override;
  // What the opening's fstat told of the file (OpenedInfo): the size and
  // time the stream has, and `st`'s identity. (Kept small: a kept spool
  // file holds its stream for the run.)
  void SetOpenedIdentity(const struct stat& st) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    identity_known_ = true;
  }

  // Counts `got` bytes moved of `asked`. A regular file that gave less than
  // asked, exactly at the size it had when opened, has ended: the read of
  // nothing that would confirm it is spared (a run reads thousands of small
  // files). A file whose size the host does not know (those in /proc say
  // 0) never ends this way.
  void Advanced(std::size_t got, std::size_t asked);

 private:
  int fd_;
  std::string path_;
  std::optional<std::uint64_t> size_;
  std::optional<std::uint64_t> position_;
  std::uint64_t consumed_;  // the offset reached
  bool at_end_ = false;
  struct timespec mtime_;  // when opened
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool identity_known_ = false;
};

class HostWriteStream : public WriteStream {
 public:
  // `keep_room`: the buffer's room is kept between flushes (a stream
  // written through); a spill file's lets it go, as thousands of them may
  // stay open. `writeback`, when given, takes the file when it is closed
  // if it is large (limits::kLargeFile).
  HostWriteStream(int fd, std::string path, bool keep_room = true,
                  std::shared_ptr<Writeback> writeback = nullptr);
  ~HostWriteStream() override;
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
  int FlushedFd();

  void Write(std::string_view bytes) override;
  // The buffered bytes are dropped even when the host refuses them, so a
  // failed write is never repeated; their room is kept for the next ones.
  void Flush() override;
  void Close() override;

 private:
  void WriteAll(std::string_view bytes);
  void Empty();

  int fd_;
  std::string path_;
  bool keep_room_;
  std::shared_ptr<Writeback> writeback_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// Where the spill files made in one folder keep their bytes: one file
// without a name for all of them, so that a run holding thousands of work
// files out of memory holds one descriptor for them, not one each (the
// process's open files are bounded however much mail waits). Each spill
// file owns ranges of it, taken at its end as bytes are appended; the
// ranges of a spill file that is gone go back to the file system (a hole
// punched where the file system can), and the whole file goes when the
// last spill file using it does.
// Threads: Append and Release may be called on any thread (the end moves
// atomically, and each range belongs to one spill file); the descriptor is
// only read and written at positions, never moved.
class SpillArena {
 public:
  SpillArena(int fd, std::string where) : fd_(fd), where_(std::move(where)) {}
  ~SpillArena();
  SpillArena(const SpillArena&) = delete;
  SpillArena& operator=(const SpillArena&) = delete;

  int fd() const { return fd_; }
  const std::string& where() const { return where_; }
  // Writes `bytes` at the end, calling `placed(offset, n)` for each piece
  // written, so that what reached the file counts even when a later piece
  // fails. Throws as a write does (61 disk full, 57).
  template <typename Placed>
  void Append(std::string_view bytes, Placed placed);
  // Gives the bytes of a range no spill file needs any more back.
  void Release(std::uint64_t offset, std::uint64_t size);

 private:
  // Writes at `offset`; the bytes written, or throws.
  std::size_t WriteAt(std::string_view bytes, std::uint64_t offset);

  int fd_;
  std::string where_;
  std::atomic<std::uint64_t> end_{0};
};

template <typename Placed>
void SpillArena::Append(std::string_view bytes, Placed placed) {
  while (!bytes.empty()) {
    const std::uint64_t at = end_.fetch_add(bytes.size());
    // A short write leaves the rest of its place unused (a hole): the rest
    // goes to a new place at the end.
    const std::size_t put = WriteAt(bytes, at);
    placed(at, put);
    bytes.remove_prefix(put);
  }
}

// A spill file: ranges of its folder's arena, appended through a buffer
// (let go between flushes, as thousands of spill files may stay open), read
// at positions of their own.
class HostSpillFile : public SpillFile {
 public:
  explicit HostSpillFile(std::shared_ptr<SpillArena> arena)
      : arena_(std::move(arena)), appender_(*this) {}
  ~HostSpillFile() override;
  HostSpillFile(const HostSpillFile&) = delete;
  HostSpillFile& operator=(const HostSpillFile&) = delete;

  WriteStream& Appender() override { return appender_; }
  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override;
  std::uint64_t Size() override;

 private:
  struct Range {
    std::uint64_t at;
    std::uint64_t size;
  };
  class Writer : public WriteStream {
   public:
    explicit Writer(HostSpillFile& file) : file_(file) {}
    void Write(std::string_view bytes) override;
    // The buffered bytes are dropped even when the host refuses them, as a
    // host write stream's are.
    void Flush() override;
    void Close() override { Flush(); }

   private:
    HostSpillFile& file_;
    std::string buffer_;
  };
  class RangesReadStream;

  void Put(std::string_view bytes);

  std::shared_ptr<SpillArena> arena_;
  Writer appender_;
  std::vector<Range> ranges_;
  std::uint64_t size_ = 0;
};

// An unnamed file in the folder `dir` (O_TMPFILE); -1 with errno set where
// the host or the folder's file system has none.
int OpenUnnamed(const std::string& dir);

// A file kept open for its bytes: read at any offset after checking that
// the file was not changed since it was opened (its size and modification
// time are those it had then).
class HostKeptFile : public HeldBytes {
 public:
  HostKeptFile(int fd, std::string path, std::uint64_t size,
               struct timespec mtime);
  ~HostKeptFile() override;
  HostKeptFile(const HostKeptFile&) = delete;
  HostKeptFile& operator=(const HostKeptFile&) = delete;

  // Throws 57 once the file was changed in place.
  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override;
  std::uint64_t Size() override { return size_; }

  // Whether another file may be kept open: an eighth of what the process
  // may open (limits::kKeptFilesShare), and at most limits::kMostKeptFiles,
  // are.
  static bool Room();

 private:
  static inline long open_count = 0;  // the keeping thread's alone
  int fd_;
  std::string path_;
  std::uint64_t size_;
  struct timespec mtime_;
  std::chrono::steady_clock::time_point checked_{};
};

}  // namespace dos::posix
