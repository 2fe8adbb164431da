// The streams that read a held file's bytes (blob.h), one per
// representation: plain bytes from memory or from where they went, a view
// through a fresh transform, a concatenation part by part. The overlay
// knows its own readers by these types, to take their bytes whole.
//
// Threads: a reader is used by the thread that opened it, the overlay's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/storage/file_system.h"
#include "dos/storage/overlay/blob.h"
#include "dos/storage/overlay/line_scanner.h"
#include "dos/storage/overlay/path_versions.h"

namespace dos::overlay {

// Reads a blob. It knows the held file it was opened for (for a whole
// copy's record).
class BlobReader : public ReadStream {
 public:
  explicit BlobReader(std::shared_ptr<Blob> blob) : blob_(std::move(blob)) {}
  const std::shared_ptr<Blob>& blob() const { return blob_; }
  // Nothing read yet.
  virtual bool at_start() const = 0;
  // Leaves the stream at the end without reading (its bytes were taken
  // whole).
  virtual void SkipToEnd() = 0;

  // The held file it was opened for, as it was then; empty for a reader
  // of bytes alone.
  HeldVersion opened;

 protected:
  std::shared_ptr<Blob> blob_;
};

// Reads a plain blob: from memory, or from where its bytes went when they
// left memory (they may leave while being read).
class PlainReader : public BlobReader {
 public:
  explicit PlainReader(std::shared_ptr<Blob> blob)
      : BlobReader(std::move(blob)),
        learning_(blob_->host_copy() && !blob_->Flags(false).known) {}

  std::size_t Read(char* buf, std::size_t n) override {
    std::size_t got = 0;
    if (!blob_->resident()) {
      got = Held().Read(buf, n);
    } else {
      const std::string_view bytes = blob_->memory();
      if (pos_ < bytes.size()) {
        got = std::min<std::size_t>(n, bytes.size() - pos_);
        std::memcpy(buf, bytes.data() + pos_, got);
      }
    }
    if (learning_) {
      if (got > 0) {
        scanner_.Scan(std::string_view(buf, got));
      } else {
        blob_->Learned(pos_, scanner_.Flags());
        learning_ = false;
      }
    }
    pos_ += got;
    return got;
  }

  std::optional<std::uint64_t> Remaining() const override {
    const std::uint64_t size = blob_->plain_size();
    return pos_ <= size ? size - pos_ : 0;
  }

  bool at_start() const override { return pos_ == 0; }
  void SkipToEnd() override {
    pos_ = blob_->plain_size();
    learning_ = false;
  }
  // Everything after what was read, for a copy: from memory, or a stream
  // the host can copy from.
  std::string_view RestInMemory() const {
    return blob_->memory().substr(
        std::min<std::size_t>(pos_, blob_->memory().size()));
  }
  ReadStream& Held() {
    if (!held_) held_ = blob_->held().ReadFrom(pos_);
    return *held_;
  }

 private:
  std::unique_ptr<ReadStream> held_;
  std::uint64_t pos_ = 0;
  bool learning_;
  LineScanner scanner_;
};

}  // namespace dos::overlay
