// Streams over strings for tests, fuzz targets and benchmarks: a reader
// that can hand out its bytes a few at a time (so buffer boundaries fall
// anywhere), and a writer that keeps every byte and its largest write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/file_system.h"

namespace testing_support {

class StringReadStream : public dos::ReadStream {
 public:
  // `piece` limits what one Read returns; 0: as much as asked for.
  explicit StringReadStream(std::string bytes, std::size_t piece = 0)
      : bytes_(std::move(bytes)), piece_(piece) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (piece_ != 0) n = std::min(n, piece_);
    n = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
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

}  // namespace testing_support
