// Streams over strings for tests, fuzz targets and benchmarks: readers that
// can hand out their bytes a few at a time (so buffer boundaries fall
// anywhere), a writer that keeps every byte and its largest write, and one
// that only counts them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "dos/storage/file_system.h"

namespace testing_support {

// Reads bytes that the caller keeps alive, without copying them (a fuzz
// input, a benchmark's megabytes).
class ViewReadStream : public dos::ReadStream {
 public:
  // `piece` limits what one Read returns; 0: as much as asked for.
  explicit ViewReadStream(std::string_view bytes, std::size_t piece = 0)
      : bytes_(bytes), piece_(piece) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (piece_ != 0) n = std::min(n, piece_);
    n = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// Reads a copy of its own.
class StringReadStream : public dos::ReadStream {
 public:
  explicit StringReadStream(std::string bytes, std::size_t piece = 0)
      : bytes_(std::move(bytes)), view_(bytes_, piece) {}
  StringReadStream(const StringReadStream&) = delete;  // the view is of bytes_
  StringReadStream& operator=(const StringReadStream&) = delete;

  std::size_t Read(char* buf, std::size_t n) override {
    return view_.Read(buf, n);
  }

 private:
  std::string bytes_;
  ViewReadStream view_;
};

class StringWriteStream : public dos::WriteStream {
 public:
  void Write(std::string_view bytes) override {
    bytes_.append(bytes);
    largest_write_ = std::max(largest_write_, bytes.size());
  }
  void Flush() override {}
  void Close() override {}

  const std::string& bytes() const { return bytes_; }
  std::size_t largest_write() const { return largest_write_; }

 private:
  std::string bytes_;
  std::size_t largest_write_ = 0;
};

// Keeps nothing; counts the bytes written.
class CountingWriteStream : public dos::WriteStream {
 public:
  void Write(std::string_view bytes) override { written_ += bytes.size(); }
  void Flush() override {}
  void Close() override {}

  std::size_t written() const { return written_; }

 private:
  std::size_t written_ = 0;
};

}  // namespace testing_support
