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
#include <variant>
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
// for kCrLf, dos2unix.com for kLf), one for every view that makes it.
std::shared_ptr<const TransformMaker> LineEndsMaker(LineEnds to);

// A part of a concatenation: a blob's bytes from `offset`, `length` of them
// (to its end when none).
struct BlobPart {
  std::shared_ptr<Blob> blob;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;
};

// What each kind of blob holds besides what all share. A run holds a few
// blobs for every message that waits for its rebuild (its work copies, the
// scan's views of them), so each holds only what its kind needs.
namespace blob_bytes {

struct PlainBytes {
  std::string memory;
  // Where the bytes are when they left memory, or also are: a spill file
  // (`spilled`), or a file the host keeps open (a copy of a host file).
  std::unique_ptr<HeldBytes> held;
  std::size_t accounted = 0;  // memory's room as the Store counts it
  // A copy of a host file follows its line ends as the bytes arrive (the
  // work copies are converted and back); other files learn them only
  // when read whole.
  LineScanner scanner;
  bool spilled = false;
  bool listed = false;  // in one of the Store's sets, under `accounted`
  bool scanning = false;
  bool host_copy = false;
};
struct ViewBytes {
  ViewBytes(std::shared_ptr<Blob> source,
            std::shared_ptr<const TransformMaker> transform,
            std::optional<LineEnds> line_ends)
      : source(std::move(source)),
        transform(std::move(transform)),
        line_ends(line_ends) {}
  std::shared_ptr<Blob> source;
  std::shared_ptr<const TransformMaker> transform;
  std::optional<LineEnds> line_ends;
};
struct ConcatBytes {
  explicit ConcatBytes(std::vector<BlobPart> parts) : parts(std::move(parts)) {}
  std::vector<BlobPart> parts;
  // No part is being written, and none will be: a part is written again
  // only where nothing else holds it (an append to a file no one
  // shares), and the concatenation holds each of them. Forgotten when a
  // part is added.
  mutable bool written = false;
  bool sealed = false;  // its writer is closed: no part will be added
};
struct DerivedBytes {
  DerivedBytes(std::shared_ptr<Blob> source,
               std::shared_ptr<const Derivation> derivation)
      : source(std::move(source)), derivation(std::move(derivation)) {}
  std::shared_ptr<Blob> source;
  std::shared_ptr<const Derivation> derivation;
  std::shared_ptr<Blob> made;  // the bytes, once made
};

}  // namespace blob_bytes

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
  using PlainBytes = blob_bytes::PlainBytes;
  using ViewBytes = blob_bytes::ViewBytes;
  using ConcatBytes = blob_bytes::ConcatBytes;
  using DerivedBytes = blob_bytes::DerivedBytes;
  using Part = BlobPart;
  struct Parts {
    std::vector<Part> parts;
  };
  struct Derived {
    std::shared_ptr<Blob> source;
    std::shared_ptr<const Derivation> derivation;
  };

  explicit Blob(std::shared_ptr<Store> store)
      : store_(std::move(store)), bytes_(std::in_place_type<PlainBytes>) {}
  Blob(std::shared_ptr<Store> store, std::shared_ptr<Blob> source,
       TransformMaker transform, std::optional<LineEnds> line_ends)
      : Blob(std::move(store), std::move(source),
             std::make_shared<const TransformMaker>(std::move(transform)),
             line_ends) {}
  Blob(std::shared_ptr<Store> store, std::shared_ptr<Blob> source,
       std::shared_ptr<const TransformMaker> transform,
       std::optional<LineEnds> line_ends)
      : store_(std::move(store)),
        bytes_(std::in_place_type<ViewBytes>, std::move(source),
               std::move(transform), line_ends),
        resident_(false),
        size_known_(false) {
    const LineFlags from = this->source()->Flags(/*compute=*/false);
    if (line_ends == LineEnds::kCrLf && from.known) {
      // Every line feed of the source ends up after a carriage return.
      flags_ = {true, from.crlf || from.bare_lf, false};
    } else {
      flags_ = {};
    }
  }
  Blob(std::shared_ptr<Store> store, Parts parts)
      : store_(std::move(store)),
        bytes_(std::in_place_type<ConcatBytes>, std::move(parts.parts)),
        resident_(false),
        size_known_(false),
        flags_() {}
  Blob(std::shared_ptr<Store> store, Derived derived)
      : store_(std::move(store)),
        bytes_(std::in_place_type<DerivedBytes>, std::move(derived.source),
               std::move(derived.derivation)),
        resident_(false),
        size_known_(false),
        flags_() {}
  ~Blob() {
    Unlist();
    if (PlainBytes* plain = plain_bytes()) store_->Account(0, plain->accounted);
  }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;

  bool view() const { return std::holds_alternative<ViewBytes>(bytes_); }
  bool concat() const { return std::holds_alternative<ConcatBytes>(bytes_); }
  bool plain() const { return std::holds_alternative<PlainBytes>(bytes_); }
  bool derived() const { return std::holds_alternative<DerivedBytes>(bytes_); }
  // The blob a view or a derived blob is made of; null for the others.
  const std::shared_ptr<Blob>& source() const {
    if (const ViewBytes* v = std::get_if<ViewBytes>(&bytes_)) return v->source;
    if (const DerivedBytes* m = std::get_if<DerivedBytes>(&bytes_))
      return m->source;
    return kNoBlob;
  }
  // A view's transform.
  const TransformMaker& transform() const {
    return *std::get<ViewBytes>(bytes_).transform;
  }
  // A derived blob's derivation.
  const std::shared_ptr<const Derivation>& derivation() const {
    return std::get<DerivedBytes>(bytes_).derivation;
  }
  // The line-end rewrite a view is, if it is one.
  std::optional<LineEnds> line_ends() const {
    const ViewBytes* v = std::get_if<ViewBytes>(&bytes_);
    return v != nullptr ? v->line_ends : std::nullopt;
  }
  // A concatenation's parts (none for the others).
  const std::vector<Part>& parts() const {
    const ConcatBytes* c = std::get_if<ConcatBytes>(&bytes_);
    return c != nullptr ? c->parts : kNoParts;
  }
  void Seal() { std::get<ConcatBytes>(bytes_).sealed = true; }
  void AddPart(std::shared_ptr<Blob> part) {
    ConcatBytes& c = std::get<ConcatBytes>(bytes_);
    c.parts.push_back({std::move(part), 0, std::nullopt});
    c.written = false;
  }
  // Appends a range of `blob`, joined to the last part where it goes on
  // from it (a run of lines copied one by one).
  void AddRange(std::shared_ptr<Blob> blob, std::uint64_t offset,
                std::uint64_t length) {
    ConcatBytes& c = std::get<ConcatBytes>(bytes_);
    if (!c.parts.empty()) {
      Part& last = c.parts.back();
      if (last.blob == blob && last.length &&
          last.offset + *last.length == offset) {
        *last.length += length;
        return;
      }
    }
    c.parts.push_back({std::move(blob), offset, length});
    c.written = false;
  }
  // A derived blob's bytes, made when first asked for.
  const std::shared_ptr<Blob>& Made();
  // Whether the bytes can be read on another thread, by streams that
  // share nothing with this layer once made (Detacher): nobody writes
  // them, and they are in a kept or spill file, or they are a view of
  // such bytes.
  bool Detachable() const {
    if (view()) return source_ref().Detachable();
    const PlainBytes* plain = plain_bytes();
    return plain != nullptr && !resident_ && writers_ == 0 && plain->held;
  }
  // Whether it is read as it is made on threads (ThreadedReader): a
  // derived blob not made yet whose source is Detachable, or a view of
  // one (the UU encoding of a decoded attachment).
  bool Threaded() const {
    if (view()) {
      return source_ref().derived() ? source_ref().Threaded()
                                    : source_ref().LargeAndDetachable();
    }
    const DerivedBytes* m = std::get_if<DerivedBytes>(&bytes_);
    return m != nullptr && !m->made && m->source->LargeAndDetachable();
  }
  // Detachable, and its bytes come from a file of limits::kLargeFile bytes or
  // more (worth a thread; small files go out of memory too, when many
  // are held).
  bool LargeAndDetachable() const {
    if (!Detachable()) return false;
    const Blob* bytes = this;
    while (bytes->view()) bytes = &bytes->source_ref();
    return bytes->size_ >= limits::kLargeFile;
  }
  // Whether the bytes are known to be lines each ended by CR LF and
  // nothing else (a UU encoding).
  bool lines() const {
    if (const ViewBytes* v = std::get_if<ViewBytes>(&bytes_))
      return v->transform->lines;
    if (const ConcatBytes* c = std::get_if<ConcatBytes>(&bytes_)) {
      return std::all_of(
          c->parts.begin(), c->parts.end(), [](const Part& part) {
            return part.offset == 0 && !part.length && part.blob->lines();
          });
    }
    return false;
  }
  // Whether the bytes are in memory (else in a spill or kept file).
  bool resident() const { return resident_; }
  bool spilled() const {
    const PlainBytes* plain = plain_bytes();
    return plain != nullptr && plain->held && plain->spilled;
  }
  bool kept() const {
    const PlainBytes* plain = plain_bytes();
    return plain != nullptr && plain->held && !plain->spilled;
  }
  bool writing() const {
    if (const ConcatBytes* c = std::get_if<ConcatBytes>(&bytes_)) {
      // A concatenation its writer may still add to is being written,
      // whatever its parts are. Once closed it is asked once per file made
      // from it: a fragment of hostile mail with a marker on each of a
      // hundred thousand lines has twice as many parts, and walking them
      // each time made such a run take hours.
      if (!c->sealed) return true;
      if (c->written) return false;
      c->written =
          std::none_of(c->parts.begin(), c->parts.end(),
                       [](const Part& part) { return part.blob->writing(); });
      return !c->written;
    }
    return writers_ > 0;
  }
  // A copy of a host file: its line ends are followed, or learned by a
  // reader that sees them all (the work copies are converted and back).
  bool host_copy() const {
    const PlainBytes* plain = plain_bytes();
    return plain != nullptr && plain->host_copy;
  }
  Store& store() { return *store_; }
  const std::shared_ptr<Store>& store_ptr() const { return store_; }
  std::string_view memory() const {
    const PlainBytes* plain = plain_bytes();
    return plain != nullptr ? std::string_view(plain->memory)
                            : std::string_view();
  }
  SpillFile& spill() {
    return static_cast<SpillFile&>(*std::get<PlainBytes>(bytes_).held);
  }
  // Where the bytes are when they are not in memory.
  HeldBytes& held() { return *std::get<PlainBytes>(bytes_).held; }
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
    if (spilled()) spill().Appender().Flush();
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
  static const std::shared_ptr<Blob> kNoBlob;
  static const std::vector<Part> kNoParts;

  PlainBytes* plain_bytes() { return std::get_if<PlainBytes>(&bytes_); }
  const PlainBytes* plain_bytes() const {
    return std::get_if<PlainBytes>(&bytes_);
  }
  const Blob& source_ref() const { return *source(); }

  void List() {
    PlainBytes* plain = plain_bytes();
    if (writers_ > 0 || !resident_ || plain == nullptr ||
        plain->memory.capacity() == 0) {
      return;
    }
    // Listed once, under what it holds now.
    Unlist();
    // Little room left unused, so that what is counted is what is held.
    std::string& memory = plain->memory;
    if (memory.capacity() > memory.size() + memory.size() / 8 + 64) {
      memory.shrink_to_fit();
    }
    Track();
    plain->listed = true;
    (kept() ? store_->kept : store_->evictable).emplace(plain->accounted, this);
  }
  void Unlist() {
    PlainBytes* plain = plain_bytes();
    if (plain == nullptr || !plain->listed) return;
    store_->kept.erase({plain->accounted, this});
    store_->evictable.erase({plain->accounted, this});
    plain->listed = false;
  }
  // Room for `more` bytes in memory, or false when they must spill.
  bool Reserve(std::size_t more);
  void Scanned(std::string_view bytes);
  void DropMemory() {
    Unlist();
    std::string().swap(std::get<PlainBytes>(bytes_).memory);
    Track();
    resident_ = false;
  }
  // Counts the memory the bytes take now (after any change of memory).
  void Track() {
    PlainBytes& plain = std::get<PlainBytes>(bytes_);
    store_->Account(plain.memory.capacity(), plain.accounted);
    plain.accounted = plain.memory.capacity();
  }

  std::shared_ptr<Store> store_;
  std::variant<PlainBytes, ViewBytes, ConcatBytes, DerivedBytes> bytes_;
  std::uint64_t size_ = 0;
  int writers_ = 0;
  bool resident_ = true;
  bool size_known_ = true;
  LineFlags flags_{true, false, false};
};

}  // namespace overlay
}  // namespace dos
