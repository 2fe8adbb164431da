// In-memory streams for the encoder tests: a reader that hands out a string
// in pieces of a chosen size, and a writer that keeps every byte and the size
// of its largest single write.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/file_system.h"
#include "dos/uu/uu_encoder.h"

namespace dos::uu {

class StringReadStream : public ReadStream {
 public:
  // `piece` limits how much one Read returns (0: no limit), to show that
  // the encoder copes with short reads.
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

class StringWriteStream : public WriteStream {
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

// The whole UU block for `bytes`.
inline std::string Encoded(const std::string& bytes, std::string_view name,
                           std::size_t piece = 0) {
  StringReadStream in(bytes, piece);
  StringWriteStream out;
  UuEncode(in, name, out);
  return out.bytes();
}

}  // namespace dos::uu
