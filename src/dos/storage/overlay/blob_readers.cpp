#include "dos/storage/overlay/blob_readers.h"

#include <algorithm>
#include <cstring>

#include "dos/storage/overlay/detached_reads.h"

namespace dos::overlay {

namespace {

// Reads a view: the source's bytes through a fresh transform.
class ViewReader : public BlobReader {
 public:
  explicit ViewReader(std::shared_ptr<Blob> blob)
      : BlobReader(std::move(blob)),
        transform_(blob_->transform().make()),
        scanning_source_(!blob_->source()->Flags(false).known) {}

  std::size_t Read(char* buf, std::size_t n) override {
    while (out_pos_ == out_.size()) {
      if (done_) return 0;
      // About what was asked for: a reader of a few lines converts little.
      Refill(std::max<std::size_t>(std::min(n, limits::kCopyPiece), 4096));
    }
    const std::size_t count = std::min(n, out_.size() - out_pos_);
    std::memcpy(buf, out_.data() + out_pos_, count);
    out_pos_ += count;
    return count;
  }

  bool at_start() const override { return delivered_ == 0 && out_.empty(); }
  void SkipToEnd() override {
    done_ = true;
    out_.clear();
    out_pos_ = 0;
  }

 private:
  void Refill(std::size_t want) {
    out_.clear();
    out_pos_ = 0;
    std::string_view in;
    const Blob& source = *blob_->source();
    if (source.plain() && source.resident() && !scanning_source_) {
      // Straight from the source's memory.
      const std::string_view bytes = source.memory();
      if (source_pos_ < bytes.size()) {
        in = bytes.substr(source_pos_,
                          std::min(want, bytes.size() - source_pos_));
        source_pos_ += in.size();
      }
    } else {
      if (raw_size_ < want) {
        raw_size_ = std::max(want, std::size_t{64} * 1024);
        raw_.reset(new char[raw_size_]);
      }
      const std::size_t got = Source().Read(raw_.get(), want);
      in = std::string_view(raw_.get(), got);
      source_pos_ += got;
    }
    if (in.empty()) {
      transform_->Finish(out_);
      done_ = true;
    } else {
      transform_->Feed(in, out_);
    }
    delivered_ += out_.size();
    if (done_) blob_->Learned(delivered_, {});
  }
  // The source read as a stream from where this reader got to (once its
  // bytes left memory, or to learn its line ends).
  ReadStream& Source() {
    if (!source_) {
      source_ = blob_->source()->Reader();
      // Skips what was taken from memory already.
      std::uint64_t left = source_pos_;
      std::unique_ptr<char[]> skip(left > 0 ? new char[limits::kCopyPiece]
                                            : nullptr);
      while (left > 0) {
        const std::size_t got = source_->Read(
            skip.get(), static_cast<std::size_t>(
                            std::min<std::uint64_t>(left, limits::kCopyPiece)));
        if (got == 0) break;
        left -= got;
      }
    }
    return *source_;
  }

  std::unique_ptr<ByteTransform> transform_;
  // A source whose line ends are not known yet is read as a stream, which
  // learns them (for a round trip back to it).
  bool scanning_source_;
  std::unique_ptr<ReadStream> source_;
  std::uint64_t source_pos_ = 0;
  std::unique_ptr<char[]> raw_;
  std::size_t raw_size_ = 0;
  std::string out_;
  std::size_t out_pos_ = 0;
  bool done_ = false;
  std::uint64_t delivered_ = 0;
};

// Reads a concatenation: each part in turn, a range of a part from its
// offset for its length.
class ConcatReader : public BlobReader {
 public:
  explicit ConcatReader(std::shared_ptr<Blob> blob)
      : BlobReader(std::move(blob)) {}

  std::size_t Read(char* buf, std::size_t n) override {
    const auto& parts = blob_->parts();
    while (next_ <= parts.size()) {
      if (!part_) {
        if (next_ == parts.size()) break;
        const Blob::Part& part = parts[next_++];
        Open(part);
        left_ = part.length;
      }
      std::size_t ask = n;
      if (left_)
        ask = static_cast<std::size_t>(std::min<std::uint64_t>(n, *left_));
      const std::size_t got = ask > 0 ? part_->Read(buf, ask) : 0;
      if (got > 0) {
        read_any_ = true;
        at_ += got;
        if (left_) *left_ -= got;
        return got;
      }
      // A range of a blob may be followed by a later range of it: its
      // reader waits there rather than read the blob again from the start.
      if (left_) {
        spare_ = std::move(part_);
        spare_blob_ = parts[next_ - 1].blob.get();
        spare_at_ = at_;
      }
      part_.reset();
    }
    next_ = parts.size() + 1;
    return 0;
  }

  bool at_start() const override { return !read_any_ && next_ == 0; }
  void SkipToEnd() override {
    part_.reset();
    next_ = blob_->parts().size() + 1;
  }

 private:
  // A reader of the part at its offset: the waiting one where it can go on
  // to it, else a new one.
  void Open(const Blob::Part& part) {
    if (spare_ && spare_blob_ == part.blob.get() && spare_at_ <= part.offset) {
      part_ = std::move(spare_);
      Skip(*part_, part.offset - spare_at_);
    } else {
      part_ = part.blob->Reader();
      Skip(*part_, part.offset);
    }
    at_ = part.offset;
  }

  static void Skip(ReadStream& stream, std::uint64_t count) {
    if (count == 0) return;
    std::unique_ptr<char[]> skip(new char[limits::kCopyPiece]);
    while (count > 0) {
      const std::size_t got = stream.Read(
          skip.get(), static_cast<std::size_t>(
                          std::min<std::uint64_t>(count, limits::kCopyPiece)));
      if (got == 0) break;
      count -= got;
    }
  }

  std::unique_ptr<ReadStream> part_;
  std::optional<std::uint64_t> left_;
  std::uint64_t at_ = 0;  // where part_ reads in its blob
  std::size_t next_ = 0;
  bool read_any_ = false;
  std::unique_ptr<ReadStream> spare_;
  const Blob* spare_blob_ = nullptr;
  std::uint64_t spare_at_ = 0;
};

}  // namespace

const std::shared_ptr<Blob>& Blob::Made() {
  DerivedBytes& derived = std::get<DerivedBytes>(bytes_);
  if (!derived.made) {
    // Made whole before anyone reads it, like any file that was written.
    auto made = std::make_shared<Blob>(store_);
    made->BeginWrite();
    struct Sink : WriteStream {
      explicit Sink(Blob& blob) : blob(blob) {}
      void Write(std::string_view bytes) override { blob.Append(bytes); }
      void Flush() override {}
      void Close() override {}
      Blob& blob;
    } sink(*made);
    std::unique_ptr<ReadStream> in = derived.source->Reader();
    derived.derivation->Produce(*in, sink);
    made->EndWrite();
    derived.made = std::move(made);
  }
  return derived.made;
}

std::unique_ptr<ReadStream> Blob::Reader() {
  if (Threaded()) return ThreadedReaderOf(shared_from_this());
  return UnthreadedReader();
}

std::unique_ptr<ReadStream> Blob::UnthreadedReader() {
  if (derived()) return Made()->Reader();
  if (view()) return std::make_unique<ViewReader>(shared_from_this());
  if (concat()) return std::make_unique<ConcatReader>(shared_from_this());
  return std::make_unique<PlainReader>(shared_from_this());
}

std::uint64_t Blob::Size() {
  if (concat()) {
    std::uint64_t total = 0;
    for (const Part& part : parts()) {
      const std::uint64_t size = part.blob->Size();
      const std::uint64_t rest = size > part.offset ? size - part.offset : 0;
      total += part.length ? std::min(*part.length, rest) : rest;
    }
    return total;
  }
  if (derived()) {
    // A reader that streamed the bytes to their end counted them.
    if (!std::get<DerivedBytes>(bytes_).made && size_known_) return size_;
    return Made()->Size();
  }
  if (!size_known_) {
    std::unique_ptr<ReadStream> reader = Reader();
    std::unique_ptr<char[]> buf(new char[limits::kCopyPiece]);
    while (reader->Read(buf.get(), limits::kCopyPiece) > 0) {
    }
  }
  return size_;
}

LineFlags Blob::Flags(bool compute) {
  if (!flags_.known && compute) {
    if (line_ends() == LineEnds::kCrLf) {
      const LineFlags from = source()->Flags(true);
      flags_ = {true, from.crlf || from.bare_lf, false};
    } else {
      std::unique_ptr<ReadStream> reader = Reader();
      std::unique_ptr<char[]> buf(new char[limits::kCopyPiece]);
      LineScanner scanner;
      std::uint64_t total = 0;
      for (;;) {
        const std::size_t got = reader->Read(buf.get(), limits::kCopyPiece);
        if (got == 0) break;
        scanner.Scan(std::string_view(buf.get(), got));
        total += got;
      }
      if (!concat()) Learned(total, {});
      flags_ = scanner.Flags();
    }
  }
  return flags_;
}

}  // namespace dos::overlay
