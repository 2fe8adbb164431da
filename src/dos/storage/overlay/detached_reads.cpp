#include "dos/storage/overlay/detached_reads.h"

#include <cstring>
#include <string>
#include <vector>

#include "dos/storage/producer_pipe.h"

namespace dos::overlay {

namespace {

// What a detached read learned of the blobs it read whole.
struct Learning {
  struct Fact {
    std::shared_ptr<Blob> blob;
    std::uint64_t size;
    LineFlags flags;  // known ones only
  };
  std::vector<Fact> facts;
};

class NotingReader : public ReadStream {
 public:
  NotingReader(std::unique_ptr<ReadStream> inner, std::shared_ptr<Blob> blob,
               bool scan, Learning& learning)
      : inner_(std::move(inner)),
        blob_(std::move(blob)),
        scan_(scan),
        learning_(learning) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = inner_->Read(buf, n);
    if (got > 0) {
      if (scan_) scanner_.Scan(std::string_view(buf, got));
      size_ += got;
    } else if (blob_) {
      learning_.facts.push_back(
          {std::move(blob_), size_, scan_ ? scanner_.Flags() : LineFlags{}});
    }
    return got;
  }

 private:
  std::unique_ptr<ReadStream> inner_;
  std::shared_ptr<Blob> blob_;
  bool scan_;
  Learning& learning_;
  LineScanner scanner_;
  std::uint64_t size_ = 0;
};

// Reads a stream through a transform of its own.
class TransformReader : public ReadStream {
 public:
  TransformReader(std::unique_ptr<ReadStream> source,
                  std::unique_ptr<ByteTransform> transform)
      : source_(std::move(source)),
        transform_(std::move(transform)),
        raw_(new char[limits::kCopyPiece]) {}

  std::size_t Read(char* buf, std::size_t n) override {
    while (pos_ == out_.size()) {
      if (done_) return 0;
      out_.clear();
      pos_ = 0;
      const std::size_t got = source_->Read(raw_.get(), limits::kCopyPiece);
      if (got == 0) {
        transform_->Finish(out_);
        done_ = true;
      } else {
        transform_->Feed(std::string_view(raw_.get(), got), out_);
      }
    }
    const std::size_t count = std::min(n, out_.size() - pos_);
    std::memcpy(buf, out_.data() + pos_, count);
    pos_ += count;
    return count;
  }

 private:
  std::unique_ptr<ReadStream> source_;
  std::unique_ptr<ByteTransform> transform_;
  std::unique_ptr<char[]> raw_;
  std::string out_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

// Makes detached streams of Detachable blobs, on the layer's thread; each
// is then read on one other thread. The facts it notes are those of the
// streams' blobs read whole.
class Detacher {
 public:
  explicit Detacher(Learning& learning) : learning_(learning) {}

  std::unique_ptr<ReadStream> Open(const std::shared_ptr<Blob>& blob) {
    if (blob->view()) {
      return std::make_unique<TransformReader>(Open(blob->source()),
                                               blob->transform().make());
    }
    // A host copy whose line ends are not known yet learns them, as its
    // own reader would.
    const bool scan = blob->host_copy() && !blob->Flags(false).known;
    return std::make_unique<NotingReader>(blob->held().ReadFrom(0), blob, scan,
                                          learning_);
  }

  // The bytes of `blob` (Blob::Threaded) made on threads: a derived
  // blob's by its derivation, a view's by its transform, on a thread of
  // its own beside the one making its source. nullptr when a thread could
  // not be started (those started are stopped again).
  std::unique_ptr<ReadStream> Make(const std::shared_ptr<Blob>& blob) {
    if (!blob->view()) return Derive(blob);
    auto source = std::shared_ptr<ReadStream>(blob->source()->derived()
                                                  ? Make(blob->source())
                                                  : Open(blob->source()));
    if (!source) return nullptr;
    auto transform = std::shared_ptr<ByteTransform>(blob->transform().make());
    auto made = ProducerPipe::Start([source, transform](WriteStream& out) {
      std::unique_ptr<char[]> raw(new char[limits::kCopyPiece]);
      std::string bytes;
      for (;;) {
        const std::size_t got = source->Read(raw.get(), limits::kCopyPiece);
        bytes.clear();
        if (got == 0) {
          transform->Finish(bytes);
          out.Write(bytes);
          return;
        }
        transform->Feed(std::string_view(raw.get(), got), bytes);
        out.Write(bytes);
      }
    });
    if (!made) return nullptr;
    return std::make_unique<NotingReader>(std::move(made), blob, false,
                                          learning_);
  }

 private:
  // The bytes `blob` (derived) makes of its source, made on a thread;
  // nullptr when none can be started.
  std::unique_ptr<ReadStream> Derive(const std::shared_ptr<Blob>& blob) {
    auto source = std::shared_ptr<ReadStream>(Open(blob->source()));
    std::shared_ptr<const Derivation> derivation = blob->derivation();
    auto made = ProducerPipe::Start([derivation, source](WriteStream& out) {
      derivation->Produce(*source, out);
    });
    if (!made) return nullptr;
    return std::make_unique<NotingReader>(std::move(made), blob, false,
                                          learning_);
  }

  Learning& learning_;
};

// Reads a Threaded blob as its bytes are made (see above). The threads
// start at the first read (a copy that takes the bytes whole never reads
// them); at the end the reader passes on what it learned. Without threads
// it reads the blob as an unthreaded reader would, from the start.
class ThreadedReader : public BlobReader {
 public:
  explicit ThreadedReader(std::shared_ptr<Blob> blob)
      : BlobReader(std::move(blob)) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (done_) return 0;
    if (!stream_) {
      learning_ = std::make_shared<Learning>();
      stream_ = Detacher(*learning_).Make(blob_);
      if (!stream_) stream_ = blob_->UnthreadedReader();
    }
    const std::size_t got = stream_->Read(buf, n);
    if (got > 0) {
      delivered_ += got;
      return got;
    }
    done_ = true;
    stream_.reset();  // the thread has ended: what it learned is all there
    for (Learning::Fact& fact : learning_->facts) {
      fact.blob->Learned(fact.size, fact.flags);
    }
    learning_.reset();
    return 0;
  }

  bool at_start() const override { return delivered_ == 0 && !done_; }
  void SkipToEnd() override {
    done_ = true;
    stream_.reset();
  }

 private:
  std::shared_ptr<Learning> learning_;
  std::unique_ptr<ReadStream> stream_;
  std::uint64_t delivered_ = 0;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<BlobReader> ThreadedReaderOf(std::shared_ptr<Blob> blob) {
  return std::make_unique<ThreadedReader>(std::move(blob));
}

}  // namespace dos::overlay
