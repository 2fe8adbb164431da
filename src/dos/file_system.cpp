#include "dos/file_system.h"

namespace dos {
namespace {

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool StartsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (FoldCase(name[i]) != FoldCase(prefix[i])) return false;
  }
  return true;
}

std::unique_ptr<WriteStream> FileSystem::CreateNew(const std::string& path) {
  if (Stat(path) != EntryKind::kNone) return nullptr;
  return OpenWrite(path, /*append=*/false);
}

std::vector<DirEntry> FileSystem::ListPrefix(const std::string& dir,
                                             std::string_view prefix) {
  std::vector<DirEntry> entries = List(dir);
  std::erase_if(entries, [prefix](const DirEntry& entry) {
    return !StartsWithIgnoringCase(entry.name, prefix);
  });
  return entries;
}

void FileSystem::Copy(ReadStream& from, WriteStream& to) {
  // Uninitialised on purpose: every byte written was read first.
  constexpr std::size_t kChunk = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    const std::size_t got = from.Read(buffer.get(), kChunk);
    if (got == 0) return;
    to.Write(std::string_view(buffer.get(), got));
  }
}

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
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
