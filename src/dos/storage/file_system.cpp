#include "dos/storage/file_system.h"

#include <cstring>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/storage_limits.h"
#include "dos/storage/temp_names.h"

namespace dos {

namespace {

// Counts what passes to the stream it wraps.
class CountingStream : public WriteStream {
 public:
  explicit CountingStream(std::unique_ptr<WriteStream> inner)
      : inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    inner_->Write(bytes);
    count_ += bytes.size();
  }
  void Flush() override { inner_->Flush(); }
  void Close() override { inner_->Close(); }
  std::uint64_t count() const { return count_; }

 private:
  std::unique_ptr<WriteStream> inner_;
  std::uint64_t count_ = 0;
};

// A spill file as a hidden file of its own, for file systems that have no
// files without names.
class NamedSpillFile : public SpillFile {
 public:
  NamedSpillFile(FileSystem& fs, std::string path,
                 std::unique_ptr<WriteStream> out)
      : fs_(fs), path_(std::move(path)), out_(std::move(out)) {}
  ~NamedSpillFile() override {
    try {
      out_.Close();
    } catch (const DosError&) {
    }
    try {
      fs_.Remove(path_);
    } catch (const DosError&) {
      // Nothing more can be done; the name is invisible to DOS anyway.
    }
  }
  NamedSpillFile(const NamedSpillFile&) = delete;
  NamedSpillFile& operator=(const NamedSpillFile&) = delete;

  WriteStream& Appender() override { return out_; }
  std::uint64_t Size() override { return out_.count(); }

  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override {
    out_.Flush();
    std::unique_ptr<ReadStream> in = fs_.OpenRead(path_);
    char skip[4096];
    while (offset > 0) {
      const std::size_t got =
          in->Read(skip, static_cast<std::size_t>(
                             std::min<std::uint64_t>(offset, sizeof skip)));
      if (got == 0) break;
      offset -= got;
    }
    return in;
  }

 private:
  FileSystem& fs_;
  std::string path_;
  CountingStream out_;
};

// Reads until `buffer` is full or the file ends; returns the bytes read.
std::size_t ReadFull(ReadStream& stream, std::string& buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    std::size_t n = stream.Read(buffer.data() + filled, buffer.size() - filled);
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

}  // namespace

std::unique_ptr<WriteStream> FileSystem::CreateNew(const std::string& path) {
  if (Stat(path) != EntryKind::kNone) return nullptr;
  return OpenWrite(path, /*append=*/false);
}

std::vector<DirEntry> FileSystem::ListPrefix(const std::string& dir,
                                             std::string_view prefix) {
  std::vector<DirEntry> entries = List(dir);
  std::erase_if(entries, [prefix](const DirEntry& entry) {
    return !StartsWithIgnoreCase(entry.name, prefix);
  });
  return entries;
}

void FileSystem::Copy(ReadStream& from, WriteStream& to) {
  CopyThrough(from, to);
}

void CopyThrough(ReadStream& from, WriteStream& to) {
  // Uninitialised on purpose: every byte written was read first. One
  // buffer serves every copy of the thread (a run makes thousands); a copy
  // within a copy, should a stream make one, takes a buffer of its own.
  constexpr std::size_t kChunk = limits::kCopyPiece;
  thread_local std::unique_ptr<char[]> spare;
  std::unique_ptr<char[]> buffer =
      spare ? std::move(spare) : std::unique_ptr<char[]>(new char[kChunk]);
  struct GiveBack {
    std::unique_ptr<char[]>& buffer;
    ~GiveBack() {
      if (!spare) spare = std::move(buffer);
    }
  } give_back{buffer};
  // Each piece is filled before it is written, so a source that reads in
  // small pieces is still written in large ones.
  for (;;) {
    std::size_t filled = 0;
    while (filled < kChunk) {
      const std::size_t got = from.Read(buffer.get() + filled, kChunk - filled);
      if (got == 0) break;
      filled += got;
    }
    if (filled > 0) to.Write(std::string_view(buffer.get(), filled));
    if (filled < kChunk) return;
  }
}

std::unique_ptr<SpillFile> FileSystem::CreateSpillFile(const std::string& dir) {
  std::string path;
  std::unique_ptr<WriteStream> out =
      CreateTempFile(*this, dir, kSpillTarget, path);
  return std::make_unique<NamedSpillFile>(*this, std::move(path),
                                          std::move(out));
}

bool SameContent(FileSystem& fs, const std::string& a, const std::string& b) {
  if (HeldFileShortcuts* shortcuts = ShortcutsOf(fs);
      shortcuts != nullptr && shortcuts->KnownSame(a, b)) {
    return true;
  }
  if (fs.Info(a).size != fs.Info(b).size) return false;
  std::unique_ptr<ReadStream> in_a = fs.OpenRead(a);
  std::unique_ptr<ReadStream> in_b = fs.OpenRead(b);
  std::string chunk_a(1 << 16, '\0');
  std::string chunk_b(1 << 16, '\0');
  for (;;) {
    const std::size_t n = ReadFull(*in_a, chunk_a);
    if (ReadFull(*in_b, chunk_b) != n ||
        std::memcmp(chunk_a.data(), chunk_b.data(), n) != 0) {
      return false;
    }
    if (n == 0) return true;
  }
}

namespace {

class DoneFlush : public PendingFlush {
 public:
  bool Done() override { return true; }
  void Wait() override {}
};

}  // namespace

std::unique_ptr<PendingFlush> FileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  (void)dirs;
  return std::make_unique<DoneFlush>();
}

std::string ReadWholeFile(FileSystem& fs, const std::string& path) {
  std::unique_ptr<ReadStream> stream = fs.OpenRead(path);
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    std::size_t old_size = bytes.size();
    bytes.resize(old_size + kChunk);
    std::size_t n = stream->Read(bytes.data() + old_size, kChunk);
    bytes.resize(old_size + n);
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace dos
