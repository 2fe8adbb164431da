/*
 * Builds on Stat, List, OpenWrite and the streams' Read and Write, and treats a read of zero bytes
 * as the end of the stream.
 */
#include "dos/file_system.h"

#include "dos/ascii_case.h"

namespace dos {

// Null means the name is taken, by a folder as much as by a file.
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
  // Uninitialised on purpose: every byte written was read first.
  constexpr std::size_t kChunk = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    const std::size_t got = from.Read(buffer.get(), kChunk);
    if (got == 0) return;
    to.Write(std::string_view(buffer.get(), got));
  }
}

std::string ReadWholeFile(FileSystem& fs, const std::string& path) {
  std::unique_ptr<ReadStream> stream = fs.OpenRead(path);
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    // Grows by a chunk, reads into the new tail, then cuts back to what arrived: with full reads,
    // 70,000 bytes go 65,536, 70,000, and the final read of 0 changes nothing.
    std::size_t old_size = bytes.size();
    bytes.resize(old_size + kChunk);
    std::size_t n = stream->Read(bytes.data() + old_size, kChunk);
    bytes.resize(old_size + n);
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace dos
