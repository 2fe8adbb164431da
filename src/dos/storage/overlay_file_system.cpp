#include "dos/storage/overlay_file_system.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "dos/ascii_case.h"
#include "dos/commands/line_ends.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace dos {
namespace overlay {

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// A file this large (a large message) is worth a thread: files derived from
// it, and views of it, are made on threads as they are read; and its
// backup copy may be begun ahead (PrepareCopy).
constexpr std::uint64_t kLargeFile = std::uint64_t{1} << 20;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Which line ends a file's bytes hold, once all of them have been seen.
struct LineFlags {
  bool known = false;
  bool crlf = false;     // a line feed right after a carriage return
  bool bare_lf = false;  // any other line feed
};

// Follows the line ends of bytes as they go by, a piece at a time.
class LineScanner {
 public:
  void Scan(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) return;
    if (last_cr_ && data[0] == '\n') crlf_ = true;
    // Line feeds one by one until one follows no carriage return (at once
    // in a file of LF ends).
    for (std::size_t pos = 0; !bare_lf_ && pos < n;) {
      const void* hit = std::memchr(data + pos, '\n', n - pos);
      if (hit == nullptr) break;
      const std::size_t lf =
          static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      const bool after_cr = lf > 0 ? data[lf - 1] == '\r' : last_cr_;
      (after_cr ? crlf_ : bare_lf_) = true;
      pos = lf + 1;
    }
    // Carriage returns until one comes before a line feed: a file of LF
    // ends mostly has none, and is passed over in one search.
    for (std::size_t pos = 0; !crlf_ && pos < n;) {
      const void* hit = std::memchr(data + pos, '\r', n - pos);
      if (hit == nullptr) break;
      const std::size_t cr =
          static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (cr + 1 < n && data[cr + 1] == '\n') crlf_ = true;
      pos = cr + 1;
    }
    last_cr_ = data[n - 1] == '\r';
  }
  LineFlags Flags() const { return {true, crlf_, bare_lf_}; }

 private:
  bool last_cr_ = false;
  bool crlf_ = false;
  bool bare_lf_ = false;
};

// What the layer's files share: the host, the limits, the memory in use,
// and the files whose bytes may leave memory to make room.
struct Store {
  Store(FileSystem& lower, HostExtras* host_extras, OverlayLimits limits)
      : lower(lower), host_extras(host_extras), limits(limits) {}

  void Account(std::size_t added, std::size_t removed) {
    used = used + added - removed;
    peak = std::max(peak, used);
  }
  // Makes room for `needed` more bytes in memory: first by letting go of
  // bytes the host keeps too (a copy of a file kept open), then by moving
  // the largest files nobody writes to spill files; never `except`. False
  // when not enough room can be made. Throws what spilling throws.
  bool MakeRoom(std::size_t needed, const Blob* except);
  // The host's file of `from` kept open (HostExtras::Keep), or nullptr.
  std::unique_ptr<HeldBytes> Keep(std::unique_ptr<ReadStream>& from) {
    return host_extras ? host_extras->Keep(from) : nullptr;
  }

  FileSystem& lower;
  HostExtras* host_extras;  // null when `lower` is no host
  OverlayLimits limits;
  std::string spill_dir = ".";
  std::size_t used = 0;
  std::size_t peak = 0;
  // Files in memory that nobody writes, by the memory they hold.
  std::set<std::pair<std::size_t, Blob*>> kept;       // the host has them
  std::set<std::pair<std::size_t, Blob*>> evictable;  // they would spill
};

// The line-end converters as transforms, for the views that the converter
// commands leave.
class ToCrLf : public ByteTransform {
 public:
  void Feed(std::string_view in, std::string& out) override {
    converter_.Convert(in, out);
  }
  void Finish(std::string&) override {}

 private:
  Unix2DosConverter converter_;
};

class ToLf : public ByteTransform {
 public:
  void Feed(std::string_view in, std::string& out) override {
    converter_.Convert(in, out);
  }
  void Finish(std::string& out) override { converter_.Finish(out); }

 private:
  Dos2UnixConverter converter_;
};

TransformMaker LineEndsMaker(LineEnds to) {
  if (to == LineEnds::kCrLf) {
    return {[] { return std::make_unique<ToCrLf>(); }, /*lines=*/false, {}};
  }
  return {[] { return std::make_unique<ToLf>(); }, /*lines=*/false, {}};
}

// The bytes of a held file. A plain blob holds them in memory, in a spill
// file, or in a file the host keeps open (a copy of a host file), or in
// memory and such a kept file both. A view is another blob's bytes through
// a transform (a line-end rewrite, the UU encoding), made as they are read;
// a concatenation is the bytes of several blobs one after the other (a
// message's text part and its encoded attachment). Blobs are shared by the
// files that hold the same bytes (a copy), so a blob is changed only by
// its one writer, and only while no other file holds it.
class Blob : public std::enable_shared_from_this<Blob> {
 public:
  enum class Kind { kPlain, kView, kConcat, kDerived };
  // A part of a concatenation: a blob's bytes from `offset`, `length` of
  // them (to its end when none).
  struct Part {
    std::shared_ptr<Blob> blob;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> length;
  };
  struct Parts {
    std::vector<Part> parts;
  };
  struct Derived {
    std::shared_ptr<Blob> source;
    std::shared_ptr<const Derivation> derivation;
  };

  explicit Blob(std::shared_ptr<Store> store) : store_(std::move(store)) {}
  Blob(std::shared_ptr<Store> store, std::shared_ptr<Blob> source,
       TransformMaker transform, std::optional<LineEnds> line_ends)
      : store_(std::move(store)),
        kind_(Kind::kView),
        source_(std::move(source)),
        transform_(std::move(transform)),
        line_ends_(line_ends),
        resident_(false),
        size_known_(false) {
    const LineFlags from = source_->Flags(/*compute=*/false);
    if (line_ends_ == LineEnds::kCrLf && from.known) {
      // Every line feed of the source ends up after a carriage return.
      flags_ = {true, from.crlf || from.bare_lf, false};
    } else {
      flags_ = {};
    }
  }
  Blob(std::shared_ptr<Store> store, Parts parts)
      : store_(std::move(store)),
        kind_(Kind::kConcat),
        parts_(std::move(parts.parts)),
        resident_(false),
        size_known_(false),
        flags_() {}
  Blob(std::shared_ptr<Store> store, Derived derived)
      : store_(std::move(store)),
        kind_(Kind::kDerived),
        source_(std::move(derived.source)),
        derivation_(std::move(derived.derivation)),
        resident_(false),
        size_known_(false),
        flags_() {}
  ~Blob() {
    Unlist();
    store_->Account(0, accounted_);
  }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;

  bool view() const { return kind_ == Kind::kView; }
  bool concat() const { return kind_ == Kind::kConcat; }
  bool plain() const { return kind_ == Kind::kPlain; }
  bool derived() const { return kind_ == Kind::kDerived; }
  const std::shared_ptr<Blob>& source() const { return source_; }
  const TransformMaker& transform() const { return transform_; }
  const std::shared_ptr<const Derivation>& derivation() const {
    return derivation_;
  }
  // The line-end rewrite a view is, if it is one.
  const std::optional<LineEnds>& line_ends() const { return line_ends_; }
  const std::vector<Part>& parts() const { return parts_; }
  void Seal() { sealed_ = true; }
  void AddPart(std::shared_ptr<Blob> part) {
    parts_.push_back({std::move(part), 0, std::nullopt});
    written_ = false;
  }
  // Appends a range of `blob`, joined to the last part where it goes on
  // from it (a run of lines copied one by one).
  void AddRange(std::shared_ptr<Blob> blob, std::uint64_t offset,
                std::uint64_t length) {
    if (!parts_.empty()) {
      Part& last = parts_.back();
      if (last.blob == blob && last.length &&
          last.offset + *last.length == offset) {
        *last.length += length;
        return;
      }
    }
    parts_.push_back({std::move(blob), offset, length});
    written_ = false;
  }
  // A derived blob's bytes, made when first asked for.
  const std::shared_ptr<Blob>& Made();
  // Whether the bytes can be read on another thread, by streams that
  // share nothing with this layer once made (Detacher): nobody writes
  // them, and they are in a kept or spill file, or they are a view of
  // such bytes.
  bool Detachable() const {
    if (view()) return source_->Detachable();
    return plain() && !resident_ && writers_ == 0 && (kept_ || spill_);
  }
  // Whether it is read as it is made on threads (ThreadedReader): a
  // derived blob not made yet whose source is Detachable, or a view of
  // one (the UU encoding of a decoded attachment).
  bool Threaded() const {
    if (view()) {
      return source_->derived() ? source_->Threaded()
                                : source_->LargeAndDetachable();
    }
    return derived() && !made_ && source_->LargeAndDetachable();
  }
  // Detachable, and its bytes come from a file of kLargeFile bytes or
  // more (worth a thread; small files go out of memory too, when many
  // are held).
  bool LargeAndDetachable() const {
    if (!Detachable()) return false;
    const Blob* bytes = this;
    while (bytes->view()) bytes = bytes->source_.get();
    return bytes->size_ >= kLargeFile;
  }
  // Whether the bytes are known to be lines each ended by CR LF and
  // nothing else (a UU encoding).
  bool lines() const {
    if (view()) return transform_.lines;
    if (concat()) {
      return std::all_of(parts_.begin(), parts_.end(), [](const Part& part) {
        return part.offset == 0 && !part.length && part.blob->lines();
      });
    }
    return false;
  }
  // Whether the bytes are in memory (else in a spill or kept file).
  bool resident() const { return resident_; }
  bool spilled() const { return spill_ != nullptr; }
  bool kept() const { return kept_ != nullptr; }
  bool writing() const {
    if (concat()) {
      // A concatenation its writer may still add to is being written,
      // whatever its parts are. Once closed it is asked once per file made
      // from it: a fragment of hostile mail with a marker on each of a
      // hundred thousand lines has twice as many parts, and walking them
      // each time made such a run take hours.
      if (!sealed_) return true;
      if (written_) return false;
      written_ =
          std::none_of(parts_.begin(), parts_.end(),
                       [](const Part& part) { return part.blob->writing(); });
      return !written_;
    }
    return writers_ > 0;
  }
  // A copy of a host file: its line ends are followed, or learned by a
  // reader that sees them all (the work copies are converted and back).
  bool host_copy() const { return host_copy_; }
  Store& store() { return *store_; }
  const std::shared_ptr<Store>& store_ptr() const { return store_; }
  std::string_view memory() const { return memory_; }
  SpillFile& spill() { return *spill_; }
  // Where the bytes are when they are not in memory.
  HeldBytes& held() {
    return spill_ ? static_cast<HeldBytes&>(*spill_) : *kept_;
  }
  std::uint64_t plain_size() const { return size_; }

  // The number of bytes; a view's is counted by reading it once.
  std::uint64_t Size();
  // Its line ends; unknown ones are found by reading when `compute`.
  LineFlags Flags(bool compute);
  // Learned by a reader that saw every byte.
  void Learned(std::uint64_t size, LineFlags flags) {
    if (!size_known_) {
      size_ = size;
      size_known_ = true;
    }
    if (!flags_.known) flags_ = flags;
  }

  // A stream over the bytes from the start.
  std::unique_ptr<ReadStream> Reader();

  // Writing (plain blobs, never kept ones).
  void BeginWrite() {
    ++writers_;
    Unlist();
  }
  // Flushes a spill file's buffered bytes; the blob may then leave memory
  // to make room for others.
  void EndWrite() {
    if (writers_ > 0) --writers_;
    if (spill_) spill_->Appender().Flush();
    if (writers_ == 0) List();
  }
  void Append(std::string_view bytes);
  // Appends everything the host stream `from` still holds (`remaining`
  // bytes as it says) the cheapest way: the file kept open by the host
  // (its bytes then read from it), read straight into memory, or copied
  // by the host into a spill file. `from` may be taken.
  void AppendFrom(std::unique_ptr<ReadStream>& from, std::uint64_t remaining);
  // Appends everything `from` still holds, a piece at a time.
  void AppendAll(ReadStream& from);
  // Lets the bytes leave memory: dropped where the host keeps them, else
  // moved to a spill file. Throws what the spill file throws; the bytes
  // stay in memory then.
  void Evict();

 private:
  void List() {
    if (writers_ > 0 || !resident_ || !plain() || memory_.capacity() == 0) {
      return;
    }
    // Little room left unused, so that what is counted is what is held.
    if (memory_.capacity() > memory_.size() + memory_.size() / 8 + 64) {
      memory_.shrink_to_fit();
      Track();
    }
    listed_ = memory_.capacity();
    (kept_ ? store_->kept : store_->evictable).emplace(listed_, this);
  }
  void Unlist() {
    if (listed_ == 0) return;
    store_->kept.erase({listed_, this});
    store_->evictable.erase({listed_, this});
    listed_ = 0;
  }
  // Room for `more` bytes in memory, or false when they must spill.
  bool Reserve(std::size_t more);
  void Scanned(std::string_view bytes);
  void DropMemory() {
    Unlist();
    std::string().swap(memory_);
    Track();
    resident_ = false;
  }
  // Counts the memory the bytes take now (after any change of memory_).
  void Track() {
    store_->Account(memory_.capacity(), accounted_);
    accounted_ = memory_.capacity();
  }

  std::shared_ptr<Store> store_;
  Kind kind_ = Kind::kPlain;
  std::shared_ptr<Blob> source_;  // views
  TransformMaker transform_;
  std::optional<LineEnds> line_ends_;
  std::vector<Part> parts_;  // concatenations
  // No part of a concatenation is being written, and none will be: a part
  // is written again only where nothing else holds it (an append to a file
  // no one shares), and the concatenation holds each of them. Forgotten
  // when a part is added.
  mutable bool written_ = false;
  bool sealed_ = false;  // its writer is closed: no part will be added
  std::shared_ptr<const Derivation> derivation_;  // derived blobs
  std::shared_ptr<Blob> made_;                    // and their bytes
  std::string memory_;
  bool resident_ = true;
  std::unique_ptr<SpillFile> spill_;
  std::unique_ptr<HeldBytes> kept_;
  std::uint64_t size_ = 0;
  bool size_known_ = true;
  // A copy of a host file follows its line ends as the bytes arrive (the
  // work copies are converted and back); other files learn them only when
  // read whole.
  LineScanner scanner_;
  bool scanning_ = false;
  bool host_copy_ = false;
  LineFlags flags_{true, false, false};
  int writers_ = 0;
  std::size_t listed_ = 0;     // the key in the Store's sets, 0 when in none
  std::size_t accounted_ = 0;  // memory_'s room as the Store counts it
};

bool Store::MakeRoom(std::size_t needed, const Blob* except) {
  while (used + needed > limits.memory_total) {
    Blob* victim = nullptr;
    for (auto* set : {&kept, &evictable}) {
      for (auto it = set->rbegin(); it != set->rend() && !victim; ++it) {
        if (it->second != except) victim = it->second;
      }
      if (victim) break;
    }
    if (victim == nullptr) return false;
    victim->Evict();
  }
  return true;
}

bool Blob::Reserve(std::size_t more) {
  const OverlayLimits& limits = store_->limits;
  const std::size_t needed = memory_.size() + more;
  if (needed > limits.file_in_memory) return false;
  const std::size_t capacity = memory_.capacity();
  if (needed <= capacity) return true;
  const std::size_t wanted =
      std::min(std::max(needed, capacity * 2), limits.file_in_memory);
  if (!store_->MakeRoom(wanted - capacity, this)) return false;
  memory_.reserve(wanted);
  Track();
  return true;
}

void Blob::Evict() {
  if (!resident_) return;
  if (!kept_ && !spill_) {
    std::unique_ptr<SpillFile> spill =
        store_->lower.CreateSpillFile(store_->spill_dir);
    if (!memory_.empty()) {
      spill->Appender().Write(memory_);
      spill->Appender().Flush();
    }
    spill_ = std::move(spill);
  }
  DropMemory();
}

void Blob::Scanned(std::string_view bytes) {
  if (!scanning_) {
    if (!bytes.empty()) flags_ = {};
    return;
  }
  scanner_.Scan(bytes);
  flags_ = scanner_.Flags();
}

void Blob::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (kept_) {
    // The bytes now differ from the kept file's.
    if (!resident_) {
      std::unique_ptr<SpillFile> spill =
          store_->lower.CreateSpillFile(store_->spill_dir);
      std::unique_ptr<ReadStream> in = kept_->ReadFrom(0);
      store_->lower.Copy(*in, spill->Appender());
      spill_ = std::move(spill);
    }
    kept_.reset();
  }
  if (resident_ && !Reserve(bytes.size())) Evict();
  if (resident_) {
    memory_.append(bytes);
    Track();
  } else {
    spill_->Appender().Write(bytes);
  }
  size_ += bytes.size();
  Scanned(bytes);
}

void Blob::AppendFrom(std::unique_ptr<ReadStream>& from,
                      std::uint64_t remaining) {
  const bool whole = size_ == 0 && resident_;
  if (whole) scanning_ = host_copy_ = true;
  if (whole && remaining > store_->limits.file_in_memory) {
    // Too big for memory: the host keeps the file open instead of a copy.
    kept_ = store_->Keep(from);
    if (kept_) {
      size_ = kept_->Size();
      DropMemory();
      scanning_ = false;
      flags_ = {};
      return;
    }
  }
  if (resident_ && (remaining > store_->limits.file_in_memory ||
                    !Reserve(static_cast<std::size_t>(remaining) + 1))) {
    Evict();
  }
  if (!resident_) {
    // The host may copy file to file without the bytes passing through.
    const std::uint64_t before = size_;
    store_->lower.Copy(*from, spill_->Appender());
    size_ = spill_->Size();
    if (size_ != before) {
      scanning_ = false;
      flags_ = {};
    }
    return;
  }
  // Straight into memory, then whatever the file holds beyond its size.
  // One byte more is asked for than the file should hold: a read that
  // comes back short at the size shows the end without another read.
  const std::size_t old_size = memory_.size();
  const std::size_t room = static_cast<std::size_t>(remaining) + 1;
  memory_.resize(old_size + room);
  std::size_t filled = 0;
  while (filled < room) {
    const std::size_t got =
        from->Read(memory_.data() + old_size + filled, room - filled);
    if (got == 0) break;
    filled += got;
  }
  memory_.resize(old_size + filled);
  Track();
  size_ += filled;
  Scanned(std::string_view(memory_).substr(old_size));
  AppendAll(*from);
  if (whole && resident_ && from->Remaining() == std::uint64_t{0}) {
    // The host may keep the file open, so that these bytes can leave
    // memory later without a copy.
    kept_ = store_->Keep(from);
  }
}

void Blob::AppendAll(ReadStream& from) {
  // Most sources are at their end already: a small first read tells.
  char first[4096];
  std::size_t got = from.Read(first, sizeof first);
  if (got == 0) return;
  Append(std::string_view(first, got));
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    got = from.Read(buf.get(), kChunk);
    if (got == 0) break;
    Append(std::string_view(buf.get(), got));
  }
}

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

  std::string path;
  std::uint64_t version = 0;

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
      Refill(std::max<std::size_t>(std::min(n, kChunk), 4096));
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
      std::unique_ptr<char[]> skip(left > 0 ? new char[kChunk] : nullptr);
      while (left > 0) {
        const std::size_t got = source_->Read(
            skip.get(),
            static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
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
    std::unique_ptr<char[]> skip(new char[kChunk]);
    while (count > 0) {
      const std::size_t got = stream.Read(
          skip.get(),
          static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunk)));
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

// --- Derived files, made as they are read --------------------------------
//
// A derived file whose source is out of memory (a decoded attachment of a
// large message) is made as it is read, on a thread of its own (Pipeline),
// a few pieces ahead of its reader: it is never held whole or spilled, and
// the decoding runs beside what reads it (the encoder, the copy into the
// spool). The thread reads the source through a detached stream
// (Detacher), which shares nothing with the layer once made: the bytes are
// read from the kept or spill file that holds them, through transforms of
// its own. What it learns of the source as it reads it whole (a host
// copy's line ends) it notes, and the reader passes that on at the end, on
// its own thread.

// What a detached read learned of the blobs it read whole.
struct Learning {
  struct Fact {
    std::shared_ptr<Blob> blob;
    std::uint64_t size;
    LineFlags flags;  // known ones only
  };
  std::vector<Fact> facts;
};

// Runs `produce` on a thread, which writes into the sink it is given; the
// bytes come out of Read, in order. Read throws what `produce` threw.
// Destroying it stops the thread at its next write and waits for it.
class Pipeline : public ReadStream {
 public:
  using Producer = std::function<void(WriteStream&)>;
  explicit Pipeline(Producer produce) : pipe_(std::make_shared<Pipe>()) {
    thread_ = std::thread([pipe = pipe_, produce = std::move(produce)] {
      Sink sink(*pipe);
      try {
        produce(sink);
        sink.Close();
      } catch (const Cancelled&) {
      } catch (...) {
        pipe->Fail(std::current_exception());
      }
    });
  }
  ~Pipeline() override {
    pipe_->Cancel();
    thread_.join();
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  std::size_t Read(char* buf, std::size_t n) override {
    while (pos_ == piece_.size()) {
      if (done_) return 0;
      pos_ = 0;
      if (!pipe_->Take(piece_)) {
        done_ = true;
        return 0;
      }
    }
    const std::size_t count = std::min(n, piece_.size() - pos_);
    std::memcpy(buf, piece_.data() + pos_, count);
    pos_ += count;
    return count;
  }

 private:
  struct Cancelled {};
  // The pieces between the two threads, and the spent ones going back to
  // be filled again (a fresh piece of this size would cost page faults).
  class Pipe {
   public:
    // Passes `piece` on once there is room, and gives it a spent one to
    // fill; throws Cancelled once the reader is gone.
    void Put(std::string& piece) {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return full_.size() < kAhead || cancelled_; });
      if (cancelled_) throw Cancelled{};
      full_.push_back(std::move(piece));
      piece.clear();
      if (!spent_.empty()) {
        piece = std::move(spent_.front());
        spent_.pop_front();
      }
      ready_.notify_one();
    }
    void Finish() {
      std::lock_guard lock(mutex_);
      finished_ = true;
      ready_.notify_one();
    }
    void Fail(std::exception_ptr error) {
      std::lock_guard lock(mutex_);
      error_ = std::move(error);
      finished_ = true;
      ready_.notify_one();
    }
    // The next piece in place of `piece`, which goes back to be filled
    // again; false at the end. Throws what the producer threw.
    bool Take(std::string& piece) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !full_.empty() || finished_; });
      if (piece.capacity() > 0 && spent_.size() < 2) {
        piece.clear();
        spent_.push_back(std::move(piece));
      }
      piece.clear();
      if (full_.empty()) {
        if (error_) std::rethrow_exception(error_);
        return false;
      }
      piece = std::move(full_.front());
      full_.pop_front();
      room_.notify_one();
      return true;
    }
    void Cancel() {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      room_.notify_one();
    }

   private:
    static constexpr std::size_t kAhead = 4;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::string> full_;
    std::deque<std::string> spent_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::exception_ptr error_;
  };
  // What the producer writes, gathered into pieces of kChunk bytes.
  class Sink : public WriteStream {
   public:
    explicit Sink(Pipe& pipe) : pipe_(pipe) {}
    void Write(std::string_view bytes) override {
      while (!bytes.empty()) {
        if (piece_.capacity() < kChunk) piece_.reserve(kChunk);
        const std::size_t take =
            std::min(kChunk - std::min(kChunk, piece_.size()), bytes.size());
        piece_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (piece_.size() >= kChunk) pipe_.Put(piece_);
      }
    }
    void Flush() override {}
    void Close() override {
      if (!piece_.empty()) pipe_.Put(piece_);
      pipe_.Finish();
    }

   private:
    Pipe& pipe_;
    std::string piece_;
  };

  std::shared_ptr<Pipe> pipe_;
  std::thread thread_;
  std::string piece_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

// Counts what a stream gives until its end, following its line ends if
// asked, and notes it in `learning` for `blob` (whose bytes it reads).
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
        raw_(new char[kChunk]) {}

  std::size_t Read(char* buf, std::size_t n) override {
    while (pos_ == out_.size()) {
      if (done_) return 0;
      out_.clear();
      pos_ = 0;
      const std::size_t got = source_->Read(raw_.get(), kChunk);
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
  // its own beside the one making its source.
  std::unique_ptr<ReadStream> Make(const std::shared_ptr<Blob>& blob) {
    if (!blob->view()) return Derive(blob);
    auto source = std::shared_ptr<ReadStream>(blob->source()->derived()
                                                  ? Make(blob->source())
                                                  : Open(blob->source()));
    auto transform = std::shared_ptr<ByteTransform>(blob->transform().make());
    auto made =
        std::make_unique<Pipeline>([source, transform](WriteStream& out) {
          std::unique_ptr<char[]> raw(new char[kChunk]);
          std::string bytes;
          for (;;) {
            const std::size_t got = source->Read(raw.get(), kChunk);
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
    return std::make_unique<NotingReader>(std::move(made), blob, false,
                                          learning_);
  }

 private:
  // The bytes `blob` (derived) makes of its source, made on a thread.
  std::unique_ptr<ReadStream> Derive(const std::shared_ptr<Blob>& blob) {
    auto source = std::shared_ptr<ReadStream>(Open(blob->source()));
    std::shared_ptr<const Derivation> derivation = blob->derivation();
    auto made =
        std::make_unique<Pipeline>([derivation, source](WriteStream& out) {
          derivation->Produce(*source, out);
        });
    return std::make_unique<NotingReader>(std::move(made), blob, false,
                                          learning_);
  }

  Learning& learning_;
};

// Reads a Threaded blob as its bytes are made (see above). The threads
// start at the first read (a copy that takes the bytes whole never reads
// them); at the end the reader passes on what it learned.
class ThreadedReader : public BlobReader {
 public:
  explicit ThreadedReader(std::shared_ptr<Blob> blob)
      : BlobReader(std::move(blob)) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (done_) return 0;
    if (!stream_) {
      learning_ = std::make_shared<Learning>();
      stream_ = Detacher(*learning_).Make(blob_);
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

const std::shared_ptr<Blob>& Blob::Made() {
  if (!made_) {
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
    std::unique_ptr<ReadStream> in = source_->Reader();
    derivation_->Produce(*in, sink);
    made->EndWrite();
    made_ = std::move(made);
  }
  return made_;
}

std::unique_ptr<ReadStream> Blob::Reader() {
  if (Threaded()) return std::make_unique<ThreadedReader>(shared_from_this());
  if (derived()) return Made()->Reader();
  if (view()) return std::make_unique<ViewReader>(shared_from_this());
  if (concat()) return std::make_unique<ConcatReader>(shared_from_this());
  return std::make_unique<PlainReader>(shared_from_this());
}

std::uint64_t Blob::Size() {
  if (concat()) {
    std::uint64_t total = 0;
    for (const Part& part : parts_) {
      const std::uint64_t size = part.blob->Size();
      const std::uint64_t rest = size > part.offset ? size - part.offset : 0;
      total += part.length ? std::min(*part.length, rest) : rest;
    }
    return total;
  }
  if (derived()) {
    // A reader that streamed the bytes to their end counted them.
    if (!made_ && size_known_) return size_;
    return Made()->Size();
  }
  if (!size_known_) {
    std::unique_ptr<ReadStream> reader = Reader();
    std::unique_ptr<char[]> buf(new char[kChunk]);
    while (reader->Read(buf.get(), kChunk) > 0) {
    }
  }
  return size_;
}

LineFlags Blob::Flags(bool compute) {
  if (!flags_.known && compute) {
    if (line_ends_ == LineEnds::kCrLf) {
      const LineFlags from = source_->Flags(true);
      flags_ = {true, from.crlf || from.bare_lf, false};
    } else {
      std::unique_ptr<ReadStream> reader = Reader();
      std::unique_ptr<char[]> buf(new char[kChunk]);
      LineScanner scanner;
      std::uint64_t total = 0;
      for (;;) {
        const std::size_t got = reader->Read(buf.get(), kChunk);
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

// Reads a file of the host for the layer: it knows which file it reads,
// so a whole copy can be remembered.
class LowerReader : public ReadStream {
 public:
  LowerReader(std::unique_ptr<ReadStream> inner, std::string path,
              std::uint64_t version)
      : inner_(std::move(inner)), path_(std::move(path)), version_(version) {}
  // The inner stream may have been taken (kept by the host): nothing is
  // left to read then.
  std::size_t Read(char* buf, std::size_t n) override {
    touched_ = true;
    return inner_ ? inner_->Read(buf, n) : 0;
  }
  std::optional<std::uint64_t> Remaining() const override {
    return inner_ ? inner_->Remaining() : std::uint64_t{0};
  }
  ReadStream& inner() { return *inner_; }
  std::unique_ptr<ReadStream>& inner_ptr() { return inner_; }
  const std::string& path() const { return path_; }
  std::uint64_t version() const { return version_; }
  bool at_start() const { return !touched_; }
  void Touch() { touched_ = true; }

 private:
  std::unique_ptr<ReadStream> inner_;
  std::string path_;
  std::uint64_t version_;
  bool touched_ = false;
};

// Writes a held file. Its bytes are the file's own blob, or (after a whole
// copy) another file's, shared until the next write; or, once another
// file's bytes were appended whole, a concatenation whose last part the
// writer fills.
class BlobWriter : public WriteStream {
 public:
  BlobWriter(OverlayFileSystem& fs, std::string path,
             std::shared_ptr<Blob> blob)
      : fs_(fs), path_(std::move(path)), blob_(std::move(blob)) {
    blob_->BeginWrite();
  }
  ~BlobWriter() override {
    if (closed_) return;
    // An abandoned stream keeps what reached it, as on the host.
    closed_ = true;
    try {
      Finish();
    } catch (const DosError&) {
    }
  }
  BlobWriter(const BlobWriter&) = delete;
  BlobWriter& operator=(const BlobWriter&) = delete;

  void Write(std::string_view bytes) override {
    if (closed_) throw std::logic_error("write to a closed stream " + path_);
    if (bytes.empty()) return;
    Own();
    blob_->Append(bytes);
  }
  void Flush() override {
    if (!shared_ && blob_ && blob_->spilled()) {
      blob_->spill().Appender().Flush();
    }
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    Finish();
    fs_.HeldFileClosed(path_, file_bytes().get());
  }

  // Nothing written yet: the file may take another file's bytes as they
  // are.
  bool empty() const {
    return !closed_ && !shared_ && !whole_ && blob_->plain() &&
           blob_->plain_size() == 0;
  }
  void Take(std::shared_ptr<Blob> bytes) {
    blob_->EndWrite();
    fs_.Repoint(path_, blob_.get(), bytes);
    blob_ = std::move(bytes);
    shared_ = true;
  }
  void AppendFrom(std::unique_ptr<ReadStream>& from, std::uint64_t remaining) {
    Own();
    blob_->AppendFrom(from, remaining);
  }
  // Appends another blob's bytes whole, without copying them: the file
  // becomes a concatenation of what it had and `part`.
  void AppendBlob(std::shared_ptr<Blob> part) {
    AppendRange(std::move(part), 0, std::nullopt);
  }
  void AppendRange(std::shared_ptr<Blob> part, std::uint64_t offset,
                   std::optional<std::uint64_t> length) {
    if (closed_) throw std::logic_error("write to a closed stream " + path_);
    if (!whole_) {
      EndPart();
      std::vector<Blob::Part> parts;
      if (blob_->Size() > 0) parts.push_back({blob_, 0, std::nullopt});
      whole_ = std::make_shared<Blob>(blob_->store_ptr(),
                                      Blob::Parts{std::move(parts)});
      fs_.Repoint(path_, blob_.get(), whole_);
    } else {
      EndPart();
    }
    if (length) {
      whole_->AddRange(std::move(part), offset, *length);
    } else {
      whole_->AddPart(std::move(part));
    }
    blob_.reset();
  }

 private:
  // The bytes the file holds.
  const std::shared_ptr<Blob>& file_bytes() const {
    return whole_ ? whole_ : blob_;
  }
  // Ends the writing of the part being written.
  void EndPart() {
    if (blob_ && !shared_) blob_->EndWrite();
  }
  // Ends the writing of the file.
  void Finish() {
    EndPart();
    if (whole_) whole_->Seal();
  }
  // Before the first write to shared bytes the file gets its own copy;
  // after an appended blob a new part takes the writes.
  void Own() {
    if (whole_) {
      if (blob_) return;
      blob_ = std::make_shared<Blob>(whole_->store_ptr());
      blob_->BeginWrite();
      whole_->AddPart(blob_);
      return;
    }
    if (!shared_) return;
    auto own = std::make_shared<Blob>(blob_->store_ptr());
    own->BeginWrite();
    std::unique_ptr<ReadStream> reader = blob_->Reader();
    own->AppendAll(*reader);
    fs_.Repoint(path_, blob_.get(), own);
    blob_ = std::move(own);
    shared_ = false;
  }

  OverlayFileSystem& fs_;
  std::string path_;
  std::shared_ptr<Blob> blob_;   // the part being written
  std::shared_ptr<Blob> whole_;  // the concatenation, once there is one
  bool shared_ = false;
  bool closed_ = false;
};

// Writes a host file for the layer, and remembers a whole copy into it.
class LowerWriter : public WriteStream {
 public:
  LowerWriter(OverlayFileSystem& fs, std::string path,
              std::unique_ptr<WriteStream> inner)
      : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    Wrote();
    inner_->Write(bytes);
  }
  void Flush() override { inner_->Flush(); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    inner_->Close();
    if (copied_) fs_.LowerFileClosed(path_, *copied_);
  }
  WriteStream& inner() { return *inner_; }
  bool empty() const { return !wrote_; }
  void Copied(OverlayFileSystem::Provenance provenance) {
    wrote_ = true;
    copied_ = std::move(provenance);
  }
  void Wrote() {
    wrote_ = true;
    copied_.reset();
  }

 private:
  OverlayFileSystem& fs_;
  std::string path_;
  std::unique_ptr<WriteStream> inner_;
  bool wrote_ = false;
  bool closed_ = false;
  std::optional<OverlayFileSystem::Provenance> copied_;
};

}  // namespace overlay

using overlay::Blob;
using overlay::BlobReader;
using overlay::BlobWriter;
using overlay::ConcatReader;
using overlay::LowerReader;
using overlay::LowerWriter;
using overlay::PlainReader;
using overlay::ViewReader;
using Kind = OverlayFileSystem::Node::Kind;

namespace {

bool IsRoot(const std::string& path) {
  return path.empty() || path == "." || path == "/";
}

void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, std::string(operation) + " " + path);
  }
}

[[noreturn]] void Missing(const std::string& path, const char* operation) {
  throw DosError(kFileNotFound,
                 std::string(operation) + " " + path + ": no such file");
}

[[noreturn]] void NoFolder(const std::string& path, const char* operation) {
  throw DosError(kPathNotFound,
                 std::string(operation) + " " + path + ": no such folder");
}

[[noreturn]] void AFolder(const std::string& path, const char* operation) {
  throw DosError(kPathFileAccessError,
                 std::string(operation) + " " + path + ": a folder");
}

bool IsFolderKind(Kind kind) {
  return kind == Kind::kLowerDir || kind == Kind::kDir;
}

Kind LowerKind(const DirEntry& entry) {
  if (entry.is_directory) return Kind::kLowerDir;
  return entry.is_special ? Kind::kLowerSpecial : Kind::kLowerFile;
}

// Numbers the hidden names under which held files are written out.
std::atomic<unsigned> out_counter{0};

}  // namespace

// --- Folder pictures ---------------------------------------------------

void OverlayFileSystem::Folder::Put(const std::string& name, Node node) {
  auto [it, inserted] = nodes.insert_or_assign(name, std::move(node));
  if (inserted) folded.emplace(UpperAsciiCopy(name), it);
}

void OverlayFileSystem::Folder::Erase(std::string_view name) {
  auto it = nodes.find(name);
  if (it == nodes.end()) return;
  auto [from, to] = folded.equal_range(UpperAsciiCopy(name));
  for (; from != to; ++from) {
    if (from->second == it) {
      folded.erase(from);
      break;
    }
  }
  nodes.erase(it);
}

OverlayFileSystem::Node* OverlayFileSystem::Folder::Find(
    std::string_view name) {
  auto it = nodes.find(name);
  return it == nodes.end() ? nullptr : &it->second;
}

std::vector<DirEntry> OverlayFileSystem::Folder::Entries(
    std::string_view prefix) const {
  std::vector<DirEntry> entries;
  auto entry = [](const std::string& name, const Node& node) {
    DirEntry listed{name, IsFolderKind(node.kind)};
    listed.is_special = node.kind == Kind::kLowerSpecial;
    return listed;
  };
  if (prefix.empty()) {
    entries.reserve(nodes.size());
    for (const auto& [name, node] : nodes) entries.push_back(entry(name, node));
    return entries;
  }
  const std::string key = UpperAsciiCopy(prefix);
  for (auto it = folded.lower_bound(key);
       it != folded.end() && it->first.starts_with(key); ++it) {
    entries.push_back(entry(it->second->first, it->second->second));
  }
  return entries;
}

// --- The layer ---------------------------------------------------------

OverlayFileSystem::OverlayFileSystem(FileSystem& lower, Mode mode,
                                     Limits limits)
    : lower_(lower),
      host_extras_(dynamic_cast<HostExtras*>(&lower)),
      mode_(mode),
      store_(std::make_shared<overlay::Store>(lower, host_extras_, limits)) {}

OverlayFileSystem::~OverlayFileSystem() = default;

std::size_t OverlayFileSystem::MemoryInUse() const { return store_->used; }
std::size_t OverlayFileSystem::PeakMemory() const { return store_->peak; }

void OverlayFileSystem::KeepScratch(const std::string& given) {
  // The folder as HostParent names it, without a trailing slash.
  std::string dir = given;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Folder folder;
  folder.kind = FolderKind::kScratch;
  for (const DirEntry& entry : lower_.List(dir)) {
    folder.Put(entry.name, Node{LowerKind(entry)});
  }
  folders_.insert_or_assign(dir, std::move(folder));
  if (!spill_dir_set_) {
    store_->spill_dir = dir;
    spill_dir_set_ = true;
  }
}

void OverlayFileSystem::SetSpillFolder(const std::string& dir) {
  store_->spill_dir = dir;
  spill_dir_set_ = true;
}

OverlayFileSystem::Folder* OverlayFileSystem::ReadListing(
    const std::string& dir, Read* read) {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> stamp = lower_.DirectoryStamp(dir);
  std::vector<DirEntry> entries = lower_.List(dir);
  if (!stamp) {
    if (read) *read = std::move(entries);
    return nullptr;
  }
  // A folder that changed while it was being read gets no kept listing.
  const std::optional<std::string> after = lower_.DirectoryStamp(dir);
  if (!after || *after != *stamp) {
    if (read) *read = std::move(entries);
    return nullptr;
  }
  Folder folder;
  folder.kind = FolderKind::kReal;
  for (const DirEntry& entry : entries) {
    folder.Put(entry.name, Node{LowerKind(entry)});
  }
  folder.stamp = *stamp;
  folder.confirmed = std::chrono::steady_clock::now();
  // Reading a big folder again costs a tenth of the time at most.
  folder.trust = std::max<std::chrono::steady_clock::duration>(
      kMinimumTrust, (folder.confirmed - start) * 10);
  return &folders_.insert_or_assign(dir, std::move(folder)).first->second;
}

OverlayFileSystem::Folder* OverlayFileSystem::PrivateFolder(
    const std::string& dir) {
  Folder folder;
  folder.kind = FolderKind::kPrivate;
  const std::string parent = HostParent(dir);
  auto known = IsRoot(dir) ? folders_.end() : folders_.find(parent);
  if (known != folders_.end()) {
    // The parent's picture says what the folder is.
    Node* node = known->second.Find(HostBaseName(dir));
    if (node == nullptr || !IsFolderKind(node->kind)) return nullptr;
    if (node->kind == Kind::kDir) {
      return &folders_.insert_or_assign(dir, std::move(folder)).first->second;
    }
  } else if (lower_.Stat(dir) != EntryKind::kDirectory) {
    return nullptr;
  }
  for (const DirEntry& entry : lower_.List(dir)) {
    folder.Put(entry.name, Node{LowerKind(entry)});
  }
  return &folders_.insert_or_assign(dir, std::move(folder)).first->second;
}

OverlayFileSystem::Folder* OverlayFileSystem::FolderOf(const std::string& dir,
                                                       bool list_if_needed,
                                                       Read* read) {
  auto it = folders_.find(dir);
  if (it != folders_.end()) {
    Folder& folder = it->second;
    if (folder.kind != FolderKind::kReal) return &folder;
    const auto now = std::chrono::steady_clock::now();
    if (now - folder.confirmed < folder.trust) return &folder;
    if (!folder.changed_by_run) {
      const std::optional<std::string> stamp = lower_.DirectoryStamp(dir);
      if (stamp && *stamp == folder.stamp) {
        folder.confirmed = now;
        return &folder;
      }
    }
    folders_.erase(it);
  } else if (mode_ == Mode::kPrivate) {
    return PrivateFolder(dir);
  }
  return list_if_needed ? ReadListing(dir, read) : nullptr;
}

void OverlayFileSystem::NoteReal(const std::string& path,
                                 std::optional<Kind> kind) {
  auto it = folders_.find(HostParent(path));
  if (it == folders_.end() || it->second.kind != FolderKind::kReal) return;
  const std::string name(HostBaseName(path));
  if (kind) {
    it->second.Put(name, Node{*kind});
  } else {
    it->second.Erase(name);
  }
  it->second.changed_by_run = true;
}

void OverlayFileSystem::ForgetReal(const std::string& dir) {
  auto it = folders_.find(dir);
  if (it != folders_.end() && it->second.kind == FolderKind::kReal) {
    folders_.erase(it);
  }
}

OverlayFileSystem::Node* OverlayFileSystem::HeldNode(const std::string& path) {
  auto it = folders_.find(HostParent(path));
  if (it == folders_.end() || it->second.kind == FolderKind::kReal) {
    return nullptr;
  }
  Node* node = it->second.Find(HostBaseName(path));
  return node != nullptr && node->kind == Kind::kFile ? node : nullptr;
}

void OverlayFileSystem::HeldFileClosed(const std::string& path,
                                       const Blob* blob) {
  Node* node = HeldNode(path);
  if (node != nullptr && node->blob.get() == blob) {
    node->mtime = overlay::Now();
    Bump(path);
  }
}

void OverlayFileSystem::Repoint(const std::string& path, const Blob* old_bytes,
                                std::shared_ptr<Blob> bytes) {
  Node* node = HeldNode(path);
  if (node != nullptr && node->blob.get() == old_bytes) {
    node->blob = std::move(bytes);
  }
}

void OverlayFileSystem::LowerFileClosed(const std::string& path,
                                        const Provenance& provenance) {
  Provenance kept = provenance;
  kept.target_version = Version(path);
  provenance_.insert_or_assign(path, std::move(kept));
}

std::uint64_t OverlayFileSystem::Version(const std::string& path) const {
  auto it = versions_.find(path);
  return it == versions_.end() ? 0 : it->second;
}

void OverlayFileSystem::Bump(const std::string& path) {
  versions_[path] = ++next_version_;
}

const OverlayFileSystem::Provenance* OverlayFileSystem::CopiedFrom(
    const std::string& target) {
  auto it = provenance_.find(target);
  if (it == provenance_.end()) return nullptr;
  const Provenance& record = it->second;
  if (Version(target) != record.target_version ||
      Version(record.source) != record.source_version) {
    provenance_.erase(it);
    return nullptr;
  }
  return &record;
}

// --- Reading -----------------------------------------------------------

std::unique_ptr<ReadStream> OverlayFileSystem::ReadNode(
    const Node& node, const std::string& path) {
  if (node.kind == Kind::kFile) {
    std::unique_ptr<ReadStream> reader = node.blob->Reader();
    auto* held = static_cast<BlobReader*>(reader.get());
    held->path = path;
    held->version = Version(path);
    return reader;
  }
  const std::string& where = node.lower.empty() ? path : node.lower;
  return std::make_unique<LowerReader>(lower_.OpenRead(where), path,
                                       Version(path));
}

EntryKind OverlayFileSystem::Stat(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EntryKind::kNone;
  if (IsRoot(path)) {
    if (mode_ != Mode::kPrivate) return lower_.Stat(path);
    // The picture the copy already has, never a fresh one over it.
    return FolderOf(path, false) ? EntryKind::kDirectory : EntryKind::kNone;
  }
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr) {
    return mode_ == Mode::kPrivate ? EntryKind::kNone : lower_.Stat(path);
  }
  if (folder->kind == FolderKind::kReal) return lower_.Stat(path);
  const Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) return EntryKind::kNone;
  if (node->kind == Kind::kLowerSpecial) {
    return lower_.Stat(node->lower.empty() ? path : node->lower);
  }
  return IsFolderKind(node->kind) ? EntryKind::kDirectory : EntryKind::kFile;
}

bool OverlayFileSystem::IsSpecial(const std::string& path) {
  if (path.find('\0') != std::string::npos || IsRoot(path)) return false;
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    return mode_ != Mode::kPrivate && lower_.IsSpecial(path);
  }
  const Node* node = folder->Find(HostBaseName(path));
  return node != nullptr && node->kind == Kind::kLowerSpecial;
}

std::unique_ptr<ReadStream> OverlayFileSystem::OpenReadThroughLinks(
    const std::string& path) {
  CheckName(path, "open");
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "open");
    return std::make_unique<LowerReader>(lower_.OpenReadThroughLinks(path),
                                         path, Version(path));
  }
  const Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "open");
  if (IsFolderKind(node->kind)) AFolder(path, "open");
  if (node->kind == Kind::kFile) return ReadNode(*node, path);
  return std::make_unique<LowerReader>(
      lower_.OpenReadThroughLinks(node->lower.empty() ? path : node->lower),
      path, Version(path));
}

std::optional<std::string> OverlayFileSystem::Identity(
    const std::string& path) {
  // A held file is no file of the host's.
  if (HeldNode(path) != nullptr) return std::nullopt;
  return lower_.Identity(path);
}

FileInfo OverlayFileSystem::Info(const std::string& path) {
  CheckName(path, "stat");
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "stat");
    return lower_.Info(path);
  }
  const Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "stat");
  if (IsFolderKind(node->kind)) AFolder(path, "stat");
  if (node->kind == Kind::kLowerFile || node->kind == Kind::kLowerSpecial) {
    FileInfo info = lower_.Info(node->lower.empty() ? path : node->lower);
    if (node->mtime != 0) info.mtime = node->mtime;
    return info;
  }
  return FileInfo{node->blob->Size(), node->mtime};
}

std::unique_ptr<ReadStream> OverlayFileSystem::OpenRead(
    const std::string& path) {
  CheckName(path, "open");
  const std::string dir = HostParent(path);
  Folder* folder = FolderOf(dir, false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "open");
    try {
      return std::make_unique<LowerReader>(lower_.OpenRead(path), path,
                                           Version(path));
    } catch (const DosError& error) {
      // A name the kept listing holds is gone: read the folder again.
      if (error.number() == kFileNotFound || error.number() == kPathNotFound) {
        ForgetReal(dir);
      }
      throw;
    }
  }
  const Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "open");
  if (IsFolderKind(node->kind)) AFolder(path, "open");
  return ReadNode(*node, path);
}

std::vector<DirEntry> OverlayFileSystem::List(const std::string& dir) {
  return ListPrefix(dir, "");
}

std::vector<DirEntry> OverlayFileSystem::ListPrefix(const std::string& dir,
                                                    std::string_view prefix) {
  CheckName(dir, "list");
  Read read;
  Folder* folder = FolderOf(dir, true, &read);
  if (folder != nullptr) return folder->Entries(prefix);
  if (mode_ == Mode::kPrivate) NoFolder(dir, "list");
  // No stamp from the host, or the folder changed while it was read: the
  // host's answer as it stood.
  std::vector<DirEntry> entries = read ? std::move(*read) : lower_.List(dir);
  std::erase_if(entries, [prefix](const DirEntry& entry) {
    return !StartsWithIgnoreCase(entry.name, prefix);
  });
  return entries;
}

// --- Writing -----------------------------------------------------------

std::unique_ptr<WriteStream> OverlayFileSystem::NewHeldFile(
    Folder& folder, const std::string& path) {
  Node node;
  node.kind = Kind::kFile;
  node.blob = std::make_shared<Blob>(store_);
  node.mtime = overlay::Now();
  std::shared_ptr<Blob> blob = node.blob;
  folder.Put(std::string(HostBaseName(path)), std::move(node));
  Bump(path);
  return std::make_unique<BlobWriter>(*this, path, std::move(blob));
}

std::unique_ptr<WriteStream> OverlayFileSystem::WriteHeld(
    Node& node, const std::string& path, bool append) {
  if (!append) {
    node.blob = std::make_shared<Blob>(store_);
  } else if (!node.blob->plain() || node.blob->writing() || node.blob->kept() ||
             node.blob.use_count() > 1) {
    // Appending changes the file's bytes only, never a copy's.
    auto own = std::make_shared<Blob>(store_);
    own->BeginWrite();
    std::unique_ptr<ReadStream> reader = node.blob->Reader();
    own->AppendAll(*reader);
    reader.reset();
    own->EndWrite();
    node.blob = std::move(own);
  }
  node.mtime = overlay::Now();
  Bump(path);
  return std::make_unique<BlobWriter>(*this, path, node.blob);
}

std::unique_ptr<WriteStream> OverlayFileSystem::WriteLower(
    const std::string& path, std::unique_ptr<WriteStream> inner) {
  Bump(path);
  return std::make_unique<LowerWriter>(*this, path, std::move(inner));
}

std::unique_ptr<WriteStream> OverlayFileSystem::OpenWrite(
    const std::string& path, bool append) {
  CheckName(path, "create");
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "create");
    std::unique_ptr<WriteStream> inner = lower_.OpenWrite(path, append);
    NoteReal(path, Kind::kLowerFile);
    return WriteLower(path, std::move(inner));
  }
  Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) return NewHeldFile(*folder, path);
  if (IsFolderKind(node->kind)) AFolder(path, "create");
  if (node->kind == Kind::kFile) return WriteHeld(*node, path, append);
  if (folder->kind == FolderKind::kScratch) {
    // A file that was there before the run is the host's.
    return WriteLower(path, lower_.OpenWrite(path, append));
  }
  if (node->kind == Kind::kLowerSpecial) {
    throw DosError(kPathFileAccessError,
                   "create " + path + ": not a regular file");
  }
  // A private copy of the host's file from now on.
  Node held;
  held.kind = Kind::kFile;
  held.blob = std::make_shared<Blob>(store_);
  if (append) {
    std::unique_ptr<ReadStream> in =
        lower_.OpenRead(node->lower.empty() ? path : node->lower);
    held.blob->BeginWrite();
    const std::uint64_t remaining = in->Remaining().value_or(0);
    held.blob->AppendFrom(in, remaining);
    held.blob->EndWrite();
  }
  *node = std::move(held);
  return WriteHeld(*node, path, /*append=*/true);
}

std::unique_ptr<WriteStream> OverlayFileSystem::CreateNew(
    const std::string& path) {
  CheckName(path, "create");
  Folder* folder = FolderOf(HostParent(path), true);
  if (folder == nullptr) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "create");
    std::unique_ptr<WriteStream> inner = lower_.CreateNew(path);
    return inner ? WriteLower(path, std::move(inner)) : nullptr;
  }
  if (folder->Find(HostBaseName(path)) != nullptr) return nullptr;
  if (folder->kind != FolderKind::kReal) return NewHeldFile(*folder, path);
  std::unique_ptr<WriteStream> inner = lower_.CreateNew(path);
  if (!inner) {
    // Taken by something the listing did not know: read it again.
    ForgetReal(HostParent(path));
    return nullptr;
  }
  NoteReal(path, Kind::kLowerFile);
  return WriteLower(path, std::move(inner));
}

void OverlayFileSystem::Copy(ReadStream& from, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&from);
  auto* held_plain = dynamic_cast<PlainReader*>(&from);
  auto* lower_in = dynamic_cast<LowerReader*>(&from);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  auto* lower_out = dynamic_cast<LowerWriter*>(&to);

  // The source of a whole copy, so that the copy can be known later.
  std::optional<Provenance> whole;
  if (held_in && held_in->at_start() && !held_in->path.empty() &&
      Version(held_in->path) == held_in->version) {
    whole = Provenance{held_in->path, held_in->version, 0};
  } else if (lower_in && lower_in->at_start() &&
             Version(lower_in->path()) == lower_in->version()) {
    whole = Provenance{lower_in->path(), lower_in->version(), 0};
  }

  if (held_out != nullptr) {
    if (held_out->empty() && held_in && held_in->at_start() &&
        !held_in->blob()->writing()) {
      // Held to held: the copy shares the bytes.
      held_out->Take(held_in->blob());
      held_in->SkipToEnd();
      return;
    }
    if (lower_in != nullptr) {
      lower_in->Touch();
      const std::uint64_t remaining = lower_in->Remaining().value_or(0);
      if (remaining >= overlay::kLargeFile)
        large_copied_.insert(lower_in->path());
      held_out->AppendFrom(lower_in->inner_ptr(), remaining);
      return;
    }
    FileSystem::Copy(from, to);
    return;
  }

  if (lower_out != nullptr) {
    const bool was_empty = lower_out->empty();
    lower_out->Wrote();
    if (held_plain != nullptr && held_plain->blob()->resident()) {
      const std::string_view rest = held_plain->RestInMemory();
      if (!rest.empty()) lower_out->inner().Write(rest);
      held_plain->SkipToEnd();
    } else if (held_plain != nullptr) {
      // The host copies from the spill or kept file where it can.
      lower_.Copy(held_plain->Held(), lower_out->inner());
      held_plain->SkipToEnd();
    } else if (lower_in != nullptr) {
      lower_in->Touch();
      lower_.Copy(lower_in->inner(), lower_out->inner());
    } else {
      FileSystem::Copy(from, lower_out->inner());
    }
    if (was_empty && whole) lower_out->Copied(*whole);
    return;
  }
  FileSystem::Copy(from, to);
}

bool OverlayFileSystem::AppendLines(ReadStream& from, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&from);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  if (held_in == nullptr || held_out == nullptr || !held_in->at_start() ||
      !held_in->blob()->lines() || held_in->blob()->writing()) {
    return false;
  }
  held_out->AppendBlob(held_in->blob());
  held_in->SkipToEnd();
  return true;
}

bool OverlayFileSystem::AppendPart(ReadStream& source, std::uint64_t offset,
                                   std::uint64_t length, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&source);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  if (held_in == nullptr || held_out == nullptr || held_in->blob()->writing()) {
    return false;
  }
  if (length > 0) held_out->AppendRange(held_in->blob(), offset, length);
  return true;
}

bool OverlayFileSystem::PutMade(
    const std::string& source, const std::string& target,
    const std::function<std::shared_ptr<Blob>(const std::shared_ptr<Blob>&)>&
        make) {
  CheckName(source, "open");
  CheckName(target, "create");
  Node* from = HeldNode(source);
  if (from == nullptr || from->blob->writing()) return false;
  Folder* folder = FolderOf(HostParent(target), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) return false;
  const std::string name(HostBaseName(target));
  Node* there = folder->Find(name);
  if (there != nullptr && there->kind != Kind::kFile) return false;
  Node node(Kind::kFile);
  node.blob = make(from->blob);
  node.mtime = overlay::Now();
  folder->Put(name, std::move(node));
  Bump(target);
  return true;
}

bool OverlayFileSystem::WriteTransformed(const std::string& source,
                                         const std::string& target,
                                         const TransformMaker& transform) {
  return PutMade(source, target, [&](const std::shared_ptr<Blob>& bytes) {
    return std::make_shared<Blob>(store_, bytes, transform, std::nullopt);
  });
}

bool OverlayFileSystem::WriteDerived(
    const std::string& source, const std::string& target,
    std::shared_ptr<const Derivation> derivation) {
  // Deferred where the source is itself made of parts of other files (the
  // scan's fragment of a message): holding it costs nothing then, and what
  // is made of it is mostly replaced before anyone reads it. Deferred too
  // where the source is a large message out of memory: its bytes are then
  // made as they are read, on a thread of their own, and never held or
  // spilled (ThreadedReader). Of other files the bytes are made at once,
  // as the caller would, rather than walked now and made later.
  const Node* from = HeldNode(source);
  if (from == nullptr ||
      !(from->blob->concat() || from->blob->LargeAndDetachable())) {
    return false;
  }
  return PutMade(source, target, [&](const std::shared_ptr<Blob>& bytes) {
    return std::make_shared<Blob>(store_,
                                  Blob::Derived{bytes, std::move(derivation)});
  });
}

// --- Renames and removals ------------------------------------------------

void OverlayFileSystem::WriteBlobToHost(const std::shared_ptr<Blob>& blob,
                                        const std::string& path,
                                        std::int64_t mtime, bool replace) {
  const std::string dir = HostParent(path);
  std::string temp;
  std::unique_ptr<WriteStream> out;
  while (!out) {
    char name[32];
    std::snprintf(name, sizeof name, ".attxfer-%06u.tmp",
                  (500000u + out_counter.fetch_add(1)) % 1000000u);
    temp = HostChild(dir, name);
    out = lower_.CreateNew(temp);
  }
  try {
    if (blob->plain() && blob->resident()) {
      out->Write(blob->memory());
    } else if (blob->plain()) {
      std::unique_ptr<ReadStream> in = blob->held().ReadFrom(0);
      lower_.Copy(*in, *out);
    } else {
      std::unique_ptr<ReadStream> in = blob->Reader();
      FileSystem::Copy(*in, *out);
    }
    out->Close();
    if (mtime != 0) lower_.SetModificationTime(temp, mtime);
    if (replace) {
      lower_.Replace(temp, path);
    } else {
      lower_.Rename(temp, path);
    }
  } catch (...) {
    out.reset();
    try {
      lower_.Remove(temp);
    } catch (const DosError&) {
    }
    throw;
  }
}

void OverlayFileSystem::Rename(const std::string& from, const std::string& to) {
  Move(from, to, /*replace=*/false);
}

void OverlayFileSystem::Replace(const std::string& temp,
                                const std::string& path) {
  Move(temp, path, /*replace=*/true);
}

void OverlayFileSystem::Move(const std::string& from, const std::string& to,
                             bool replace) {
  CheckName(from, "rename");
  CheckName(to, "rename");
  const std::string from_dir = HostParent(from);
  const std::string to_dir = HostParent(to);
  const std::string from_name(HostBaseName(from));
  const std::string to_name(HostBaseName(to));
  Folder* source = FolderOf(from_dir, false);
  if (source == nullptr && mode_ == Mode::kPrivate) NoFolder(from, "rename");
  Node* node = source != nullptr && source->kind != FolderKind::kReal
                   ? source->Find(from_name)
                   : nullptr;
  if (source != nullptr && source->kind != FolderKind::kReal) {
    if (node == nullptr) Missing(from, "rename");
  }
  Folder* target = FolderOf(to_dir, false);
  if (target == nullptr && mode_ == Mode::kPrivate) NoFolder(to, "rename");
  Node* in_way = target != nullptr && target->kind != FolderKind::kReal
                     ? target->Find(to_name)
                     : nullptr;

  // A record of a whole copy goes with the file.
  const Provenance* record = CopiedFrom(from);
  std::optional<Provenance> moved_record;
  if (record) moved_record = *record;
  auto finish = [&] {
    Bump(from);
    Bump(to);
    provenance_.erase(from);
    if (moved_record) {
      moved_record->target_version = Version(to);
      provenance_.insert_or_assign(to, *moved_record);
    }
  };

  const bool held_source =
      node != nullptr &&
      (node->kind == Kind::kFile ||
       (source->kind == FolderKind::kPrivate &&
        (node->kind == Kind::kLowerFile || node->kind == Kind::kLowerSpecial)));
  if (node != nullptr && IsFolderKind(node->kind) &&
      source->kind == FolderKind::kPrivate) {
    throw DosError(kPermissionDenied, "rename " + from + ": a folder");
  }
  if (held_source) {
    if (in_way != nullptr && IsFolderKind(in_way->kind)) AFolder(to, "rename");
    if (from == to) return;
    const bool held_target =
        target != nullptr && target->kind != FolderKind::kReal &&
        !(target->kind == FolderKind::kScratch && in_way != nullptr &&
          in_way->kind == Kind::kLowerFile);
    if (held_target) {
      Node moving = *node;
      if (moving.kind != Kind::kFile && moving.lower.empty())
        moving.lower = from;
      source->Erase(from_name);
      target->Put(to_name, std::move(moving));
    } else {
      // Onto a file or into a folder of the host: the bytes are written
      // there, whole.
      const bool there =
          target == nullptr ||
          (target->kind == FolderKind::kReal ? target->Find(to_name) != nullptr
                                             : in_way != nullptr);
      WriteBlobToHost(node->blob, to, node->mtime, there);
      source->Erase(from_name);
      if (target != nullptr && target->kind == FolderKind::kScratch) {
        target->Put(to_name, Node{Kind::kLowerFile});
      } else {
        NoteReal(to, Kind::kLowerFile);
      }
    }
    finish();
    return;
  }

  // A file of the host: renamed there.
  const Kind moved_kind = node != nullptr ? node->kind : Kind::kLowerFile;
  bool absent = false;
  if (target != nullptr && target->kind == FolderKind::kReal) {
    absent = target->Find(to_name) == nullptr;
  } else if (target != nullptr) {
    absent = in_way == nullptr || in_way->kind == Kind::kFile;
  }
  try {
    if (replace && !absent) {
      lower_.Replace(from, to);
    } else {
      lower_.Rename(from, to);
    }
  } catch (const DosError&) {
    ForgetReal(from_dir);
    ForgetReal(to_dir);
    throw;
  }
  const Kind kind = moved_kind;
  if (source != nullptr && source->kind == FolderKind::kScratch) {
    source->Erase(from_name);
  } else {
    NoteReal(from, std::nullopt);
  }
  if (target != nullptr && target->kind == FolderKind::kScratch) {
    target->Put(to_name, Node{kind});
  } else {
    NoteReal(to, kind);
  }
  finish();
}

void OverlayFileSystem::Remove(const std::string& path) {
  CheckName(path, "remove");
  const std::string dir = HostParent(path);
  Folder* folder = FolderOf(dir, false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "remove");
    try {
      lower_.Remove(path);
    } catch (const DosError&) {
      ForgetReal(dir);
      throw;
    }
    NoteReal(path, std::nullopt);
    Bump(path);
    return;
  }
  const std::string name(HostBaseName(path));
  Node* node = folder->Find(name);
  if (node == nullptr) Missing(path, "remove");
  if (IsFolderKind(node->kind)) AFolder(path, "remove");
  if ((node->kind == Kind::kLowerFile || node->kind == Kind::kLowerSpecial) &&
      folder->kind == FolderKind::kScratch) {
    lower_.Remove(path);
  }
  folder->Erase(name);
  Bump(path);
}

void OverlayFileSystem::MakeDirectory(const std::string& path) {
  CheckName(path, "mkdir");
  Folder* folder = IsRoot(path) ? nullptr : FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind != FolderKind::kPrivate) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "mkdir");
    lower_.MakeDirectory(path);
    if (folder != nullptr && folder->kind == FolderKind::kScratch) {
      folder->Put(std::string(HostBaseName(path)), Node{Kind::kLowerDir});
    } else {
      NoteReal(path, Kind::kLowerDir);
    }
    return;
  }
  const std::string name(HostBaseName(path));
  if (folder->Find(name) != nullptr) {
    throw DosError(kDeviceIoError, "mkdir " + path + ": exists");
  }
  folder->Put(name, Node{Kind::kDir});
  Folder picture;
  picture.kind = FolderKind::kPrivate;
  folders_.insert_or_assign(path, std::move(picture));
}

// --- What the layer knows ------------------------------------------------

std::optional<std::string> OverlayFileSystem::DirectoryStamp(
    const std::string& dir) {
  auto it = folders_.find(dir);
  if (it != folders_.end() && it->second.kind != FolderKind::kReal) {
    return std::nullopt;  // nothing but this layer changes a held folder
  }
  return lower_.DirectoryStamp(dir);
}

std::unique_ptr<SpillFile> OverlayFileSystem::CreateSpillFile(
    const std::string& dir) {
  return lower_.CreateSpillFile(dir);
}

bool OverlayFileSystem::IsCopyOf(const std::string& target,
                                 const std::string& source) {
  if (source.find('\0') != std::string::npos) return false;
  const Provenance* record = CopiedFrom(target);
  return record != nullptr && record->source == source;
}

bool OverlayFileSystem::KnownSame(const std::string& a, const std::string& b) {
  if (IsCopyOf(b, a) || IsCopyOf(a, b)) return true;
  if (a.find('\0') != std::string::npos || b.find('\0') != std::string::npos) {
    return false;
  }
  const Node* held_a = HeldNode(a);
  const Node* held_b = HeldNode(b);
  return held_a != nullptr && held_b != nullptr && held_a->blob == held_b->blob;
}

// A message's new data file is its text part and the encoded attachment
// one after the other; dos2unix.com of it is each part rewritten on its
// own, the encoding made with LF ends at once (TransformMaker::make_lf)
// rather than made with CR LF and rewritten. That holds only where no CR
// LF spans two parts: every part but the last must end with something
// other than a CR. nullptr where the concatenation is not such a one.
std::shared_ptr<Blob> OverlayFileSystem::LfByParts(
    const std::shared_ptr<Blob>& whole) {
  const std::vector<Blob::Part>& parts = whole->parts();
  std::vector<Blob::Part> rewritten;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Blob::Part& part = parts[i];
    Blob& blob = *part.blob;
    if (part.offset != 0 || part.length) return nullptr;
    const bool last = i + 1 == parts.size();
    if (blob.view() && blob.transform().lines && blob.transform().make_lf) {
      // Its lines end with LF.
      rewritten.push_back(
          {std::make_shared<Blob>(
               store_, blob.source(),
               TransformMaker{blob.transform().make_lf, false, {}},
               std::nullopt),
           0, std::nullopt});
      continue;
    }
    if (!blob.plain() || !blob.resident()) return nullptr;
    const std::string_view bytes = blob.memory();
    if (!last && !bytes.empty() && bytes.back() == '\r') return nullptr;
    const overlay::LineFlags flags = blob.Flags(/*compute=*/false);
    if (flags.known && !flags.crlf) {
      rewritten.push_back({part.blob, 0, std::nullopt});
    } else {
      rewritten.push_back(
          {std::make_shared<Blob>(store_, part.blob,
                                  overlay::LineEndsMaker(LineEnds::kLf),
                                  LineEnds::kLf),
           0, std::nullopt});
    }
  }
  auto joined =
      std::make_shared<Blob>(store_, Blob::Parts{std::move(rewritten)});
  joined->Seal();
  return joined;
}

bool OverlayFileSystem::RewriteLineEnds(const std::string& path, LineEnds to) {
  CheckName(path, "open");
  Node* node = HeldNode(path);
  if (node == nullptr) return false;
  std::shared_ptr<Blob>& bytes = node->blob;
  if (bytes->writing()) return false;
  if (to == LineEnds::kLf && bytes->line_ends() == LineEnds::kCrLf) {
    // A round trip gives the old bytes back where they held no CR LF.
    const overlay::LineFlags before = bytes->source()->Flags(true);
    if (!before.crlf) {
      std::shared_ptr<Blob> old = bytes->source();
      bytes = std::move(old);
      node->mtime = overlay::Now();
      Bump(path);
      return true;
    }
  }
  const overlay::LineFlags flags = bytes->Flags(/*compute=*/false);
  const bool unchanged =
      flags.known && (to == LineEnds::kCrLf ? !flags.bare_lf : !flags.crlf);
  if (!unchanged) {
    std::shared_ptr<Blob> by_parts;
    if (to == LineEnds::kLf && bytes->concat()) by_parts = LfByParts(bytes);
    bytes = by_parts ? std::move(by_parts)
                     : std::make_shared<Blob>(store_, bytes,
                                              overlay::LineEndsMaker(to), to);
  }
  node->mtime = overlay::Now();
  Bump(path);
  return true;
}

void OverlayFileSystem::PrepareCopy(const std::string& source,
                                    const std::string& dir) {
  // Only a copy the host makes from its file into its folder, and only of
  // a file known to be large (a message whose work copy this layer made):
  // for the many small ones even a look at their size would cost more.
  if (host_extras_ == nullptr || mode_ == Mode::kPrivate ||
      !large_copied_.contains(source)) {
    return;
  }
  for (const std::string& folder : {HostParent(source), dir}) {
    auto it = folders_.find(folder);
    if (it != folders_.end() && it->second.kind != FolderKind::kReal) return;
  }
  host_extras_->PrepareCopy(source, dir);
}

std::unique_ptr<PendingFlush> OverlayFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  if (mode_ == Mode::kPrivate) return FileSystem::StartFlush(dirs);
  return lower_.StartFlush(dirs);
}

void OverlayFileSystem::SetModificationTime(const std::string& path,
                                            std::int64_t mtime) {
  CheckName(path, "touch");
  Folder* folder = FolderOf(HostParent(path), false);
  if (folder == nullptr || folder->kind == FolderKind::kReal) {
    if (mode_ == Mode::kPrivate) NoFolder(path, "touch");
    lower_.SetModificationTime(path, mtime);
    return;
  }
  Node* node = folder->Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "touch");
  if (node->kind == Kind::kLowerFile && folder->kind == FolderKind::kScratch) {
    lower_.SetModificationTime(path, mtime);
    return;
  }
  node->mtime = mtime;
}

std::vector<OverlayFileSystem::Failure> OverlayFileSystem::WriteOut() {
  std::vector<Failure> failures;
  for (auto& [dir, folder] : folders_) {
    if (folder.kind != FolderKind::kScratch) continue;
    for (auto& [name, node] : folder.nodes) {
      if (node.kind != Kind::kFile) continue;
      const std::string path = HostChild(dir, name);
      try {
        WriteBlobToHost(node.blob, path, node.mtime, /*replace=*/false);
      } catch (const DosError& error) {
        failures.push_back({path, error.number()});
        continue;
      } catch (const std::bad_alloc&) {
        failures.push_back({path, kOutOfMemory});
        continue;
      }
      node = Node{Kind::kLowerFile};
      Bump(path);
    }
  }
  return failures;
}

}  // namespace dos
