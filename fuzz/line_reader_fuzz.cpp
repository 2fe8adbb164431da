// The line reader on any bytes: the lines it hands out, each followed by
// the CR (and a LF right after it) that ended it, give back the file byte
// for byte; a line never holds a CR; reading past the end is error 62; and
// the pieces in which the file arrives change nothing.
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

std::vector<std::string> ReadAll(const std::string& bytes, std::size_t piece) {
  testing_support::MemoryFileSystem memory;
  memory.AddFile("in.txt", bytes);
  fuzzing::TricklingFileSystem fs(memory, piece);
  dos::DosPaths paths(fs, {}, ".");
  dos::Channels channels(paths);
  channels.OpenInput(2, "in.txt");
  std::vector<std::string> lines;
  while (!channels.Eof(2)) {
    lines.push_back(channels.ReadLine(2));
    fuzzing::Check(lines.size() <= bytes.size(), "lines consume input");
  }
  bool past_end = false;
  try {
    channels.ReadLine(2);
  } catch (const dos::DosError& error) {
    past_end = error.number() == dos::kInputPastEnd;
  }
  fuzzing::Check(past_end, "a read at the end of the file is error 62");
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 8;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = ReadAll(bytes, 0);

  std::size_t pos = 0;
  for (const std::string& line : lines) {
    fuzzing::Check(line.find('\r') == std::string::npos, "no CR inside a line");
    fuzzing::Check(bytes.compare(pos, line.size(), line) == 0,
                   "a line is the file's next bytes");
    pos += line.size();
    if (pos < bytes.size()) {
      fuzzing::Check(bytes[pos] == '\r', "a line ends at a CR or the end");
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
  }
  fuzzing::Check(pos == bytes.size(), "the lines cover the whole file");
  if (piece != 0) {
    fuzzing::Check(ReadAll(bytes, piece) == lines,
                   "the same lines whatever the read pieces");
  }
  return 0;
}
