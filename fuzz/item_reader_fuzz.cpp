// The item reader (configuration file, message list) on any bytes: it ends
// by the end-of-file test or by error 62, never anything else, consumes
// input on every item, and gives the same items whatever size the pieces
// are in which the file reaches it, and the same for LF line ends as for
// CR LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/channels.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "fuzz_support.h"
#include "support/memory_file_system.h"

namespace {

struct Items {
  std::vector<std::string> items;
  bool past_end = false;  // ended by error 62
  bool operator==(const Items&) const = default;
};

Items ReadAll(const std::string& bytes, std::size_t piece) {
  testing_support::MemoryFileSystem memory;
  memory.AddFile("in.txt", bytes);
  fuzzing::TricklingFileSystem fs(memory, piece);
  dos::DosPaths paths(fs, {}, ".");
  dos::Channels channels(paths);
  channels.OpenInput(1, "in.txt");
  Items result;
  while (!channels.Eof(1)) {
    try {
      result.items.push_back(channels.ReadItem(1));
    } catch (const dos::DosError& error) {
      fuzzing::Check(error.number() == dos::kInputPastEnd,
                     "only error 62 ends an item read", error.what());
      result.past_end = true;
      break;
    }
    // Every item consumes at least one byte.
    fuzzing::Check(result.items.size() <= bytes.size(), "items consume input");
    const std::string& item = result.items.back();
    fuzzing::Check(item.size() <= bytes.size(),
                   "an item is no longer than the file");
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 8;  // 0: whole chunks; 1-7 bytes
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Items whole = ReadAll(bytes, 0);
  if (piece != 0) {
    fuzzing::Check(ReadAll(bytes, piece) == whole,
                   "the same items whatever the read pieces");
  }
  // A file with LF line ends reads as its CR LF twin (without quotes, whose
  // items keep their line ends, and without CRs of its own).
  if (bytes.find_first_of("\"\r") == std::string::npos) {
    std::string twin;
    for (char c : bytes) {
      if (c == '\n') twin += '\r';
      twin += c;
    }
    fuzzing::Check(ReadAll(twin, 0) == whole,
                   "LF line ends read as CR LF line ends do");
  }
  return 0;
}
