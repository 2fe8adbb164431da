#include "dos/file_system.h"

namespace dos {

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
