#include "dos/storage/overlay/blob.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "dos/commands/line_ends.h"

namespace dos::overlay {

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {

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

}  // namespace

TransformMaker LineEndsMaker(LineEnds to) {
  if (to == LineEnds::kCrLf) {
    return {[] { return std::make_unique<ToCrLf>(); }, /*lines=*/false, {}};
  }
  return {[] { return std::make_unique<ToLf>(); }, /*lines=*/false, {}};
}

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
  std::unique_ptr<char[]> buf(new char[limits::kCopyPiece]);
  for (;;) {
    got = from.Read(buf.get(), limits::kCopyPiece);
    if (got == 0) break;
    Append(std::string_view(buf.get(), got));
  }
}

}  // namespace dos::overlay
