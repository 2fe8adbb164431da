// The bytes of the files the overlay holds (overlay_file_system.h), in the
// representations that spare copies: plain bytes (in memory, in a spill
// file, or in a host file kept open), a view of other bytes through a
// transform, a concatenation of parts of other bytes, and bytes derived
// from others when first read. And the store they share: the host below,
// the limits, the memory in use and the files that may leave memory.
//
// Threads: a Blob and its Store are used by the overlay's thread alone. A
// read on another thread goes through streams of its own
// (detached_reads.h), which touch no Blob once made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/host_extras.h"
#include "dos/storage/overlay/line_scanner.h"
#include "dos/storage/storage_limits.h"

namespace dos {

// How much of the held files stays in memory (docs/scratch.md).
struct OverlayLimits {
  std::size_t file_in_memory = limits::kHeldFileInMemory;
  std::size_t memory_total = limits::kHeldFilesInMemory;
};

namespace overlay {

class Blob;

// The time now, in seconds since the epoch (a held file's modification
// time).
std::int64_t Now();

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

// The line-end rewrite of a converter command as a transform (unix2dos.com
// for kCrLf, dos2unix.com for kLf).
TransformMaker LineEndsMaker(LineEnds to);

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
  // Detachable, and its bytes come from a file of limits::kLargeFile bytes or
  // more (worth a thread; small files go out of memory too, when many
  // are held).
  bool LargeAndDetachable() const {
    if (!Detachable()) return false;
    const Blob* bytes = this;
    while (bytes->view()) bytes = bytes->source_.get();
    return bytes->size_ >= limits::kLargeFile;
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

  // A stream over the bytes from the start; on threads of its own where
  // the blob is Threaded (detached_reads.h).
  std::unique_ptr<ReadStream> Reader();
  // The same bytes read on the calling thread alone (a derived blob made
  // whole first): what Reader gives where no thread can be started.
  std::unique_ptr<ReadStream> UnthreadedReader();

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

}  // namespace overlay
}  // namespace dos
