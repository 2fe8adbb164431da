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

std::shared_ptr<const TransformMaker> LineEndsMaker(LineEnds to) {
  static const auto* const to_crlf = new std::shared_ptr<const TransformMaker>(
      std::make_shared<const TransformMaker>(TransformMaker{
          [] { return std::make_unique<ToCrLf>(); }, /*lines=*/false, {}}));
  static const auto* const to_lf = new std::shared_ptr<const TransformMaker>(
      std::make_shared<const TransformMaker>(TransformMaker{
          [] { return std::make_unique<ToLf>(); }, /*lines=*/false, {}}));
  return to == LineEnds::kCrLf ? *to_crlf : *to_lf;
}

const std::shared_ptr<Blob> Blob::kNoBlob;
const std::vector<Blob::Part> Blob::kNoParts;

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
  std::string& memory = std::get<PlainBytes>(bytes_).memory;
  const std::size_t needed = memory.size() + more;
  if (needed > limits.file_in_memory) return false;
  const std::size_t capacity = memory.capacity();
  if (needed <= capacity) return true;
  const std::size_t wanted =
      std::min(std::max(needed, capacity * 2), limits.file_in_memory);
  if (!store_->MakeRoom(wanted - capacity, this)) return false;
  memory.reserve(wanted);
  Track();
  return true;
}

void Blob::Evict() {
  if (!resident_) return;
  PlainBytes& plain = std::get<PlainBytes>(bytes_);
  if (!plain.held) {
    std::unique_ptr<SpillFile> spill =
        store_->lower.CreateSpillFile(store_->spill_dir);
    if (!plain.memory.empty()) {
      spill->Appender().Write(plain.memory);
      spill->Appender().Flush();
    }
    plain.held = std::move(spill);
    plain.spilled = true;
  }
  DropMemory();
}

void Blob::Scanned(std::string_view bytes) {
  PlainBytes& plain = std::get<PlainBytes>(bytes_);
  if (!plain.scanning) {
    if (!bytes.empty()) flags_ = {};
    return;
  }
  plain.scanner.Scan(bytes);
  flags_ = plain.scanner.Flags();
}

void Blob::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  PlainBytes& plain = std::get<PlainBytes>(bytes_);
  if (kept()) {
    // The bytes now differ from the kept file's.
    std::unique_ptr<SpillFile> spill;
    if (!resident_) {
      spill = store_->lower.CreateSpillFile(store_->spill_dir);
      std::unique_ptr<ReadStream> in = plain.held->ReadFrom(0);
      store_->lower.Copy(*in, spill->Appender());
    }
    plain.held = std::move(spill);
    plain.spilled = plain.held != nullptr;
  }
  if (resident_ && !Reserve(bytes.size())) Evict();
  if (resident_) {
    plain.memory.append(bytes);
    Track();
  } else {
    spill().Appender().Write(bytes);
  }
  size_ += bytes.size();
  Scanned(bytes);
}

void Blob::AppendFrom(std::unique_ptr<ReadStream>& from,
                      std::uint64_t remaining) {
  PlainBytes& plain = std::get<PlainBytes>(bytes_);
  const bool whole = size_ == 0 && resident_;
  if (whole) plain.scanning = plain.host_copy = true;
  if (whole && remaining > store_->limits.file_in_memory) {
    // Too big for memory: the host keeps the file open instead of a copy.
    plain.held = store_->Keep(from);
    if (plain.held) {
      plain.spilled = false;
      size_ = plain.held->Size();
      DropMemory();
      plain.scanning = false;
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
    store_->lower.Copy(*from, spill().Appender());
    size_ = spill().Size();
    if (size_ != before) {
      plain.scanning = false;
      flags_ = {};
    }
    return;
  }
  // Straight into memory, then whatever the file holds beyond its size.
  // One byte more is asked for than the file should hold: a read that
  // comes back short at the size shows the end without another read.
  std::string& memory = plain.memory;
  const std::size_t old_size = memory.size();
  const std::size_t room = static_cast<std::size_t>(remaining) + 1;
  memory.resize(old_size + room);
  std::size_t filled = 0;
  while (filled < room) {
    const std::size_t got =
        from->Read(memory.data() + old_size + filled, room - filled);
    if (got == 0) break;
    filled += got;
  }
  memory.resize(old_size + filled);
  Track();
  size_ += filled;
  Scanned(std::string_view(memory).substr(old_size));
  AppendAll(*from);
  if (whole && resident_ && from->Remaining() == std::uint64_t{0}) {
    // The host may keep the file open, so that these bytes can leave
    // memory later without a copy.
    plain.held = store_->Keep(from);
    plain.spilled = false;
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
