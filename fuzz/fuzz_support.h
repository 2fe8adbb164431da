// What the fuzz targets share: a failed invariant that libFuzzer reports as
// a crash (with the reason on standard error), a file system layer whose
// reads hand out a few bytes at a time (so buffer boundaries fall anywhere),
// and the safety rules every short name from mail must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/ascii_case.h"
#include "dos/short_name.h"
#include "dos/storage/file_system.h"
#include "dos/storage/forwarding_file_system.h"

namespace fuzzing {

// Prints `what` and aborts when `ok` is false.
void Check(bool ok, std::string_view what);
void Check(bool ok, std::string_view what, std::string_view detail);

// Lays over a file system; every ReadStream it opens returns at most
// `piece` bytes per Read (0: no limit).
class TricklingFileSystem : public dos::ForwardingFileSystem {
 public:
  TricklingFileSystem(dos::FileSystem& inner, std::size_t piece)
      : ForwardingFileSystem(inner), piece_(piece) {}

  std::unique_ptr<dos::ReadStream> OpenRead(const std::string& path) override;

 private:
  std::size_t piece_;
};

// Whether a byte may stand in a short name from mail: not a control
// character, not a blank, not a dot and none of " * + , / : ; < = > ? [ \ ] |.
bool IsSafeNameByte(char c);

// Whether the run could use the name itself in the work folder, or it is a
// DOS device; written here from the rules, independently of the code under
// test, so the two check each other.
bool LooksReserved(const dos::ShortName& name);

// Aborts unless `name` is 1-8 safe bytes, a 0-3 safe byte extension, and
// neither reserved by IsReservedShortName nor by LooksReserved.
void CheckSafeShortName(const dos::ShortName& name, std::string_view context);

// The ShortName of a file name "FILE.EXT" or "FILE." or "FILE" as the decoder
// hands it to its target; aborts when it has a second dot or a slash.
dos::ShortName ParseFileName(std::string_view file_name);

}  // namespace fuzzing
