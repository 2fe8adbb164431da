// The hidden names under which a file is written before it takes its own:
// ".attxfer-TARGET-NNNNNN.tmp" (TARGET the name it is meant for, "spill"
// for a spill file with a name) or ".attxfer-NNNNNN.tmp". Not an 8.3 name,
// so no wildcard or listing of the run sees it. They are made here alone,
// numbered by one counter of the process, and known again here alone: the
// repair pass of the next run removes what a kill left by this shape.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dos/storage/file_system.h"

namespace dos {

inline constexpr std::string_view kTempStart = ".attxfer-";
inline constexpr std::string_view kTempEnd = ".tmp";
// The TARGET of a spill file that the host could not make without a name.
inline constexpr std::string_view kSpillTarget = "spill";

// A hidden name in `host_dir` for a file to become `target` (a base name,
// or empty), numbered by this process (safe from any thread); a name
// already taken (a leftover of a killed run) is for the caller to skip by
// asking again.
std::string NextTempPath(std::string_view host_dir, std::string_view target);

// Creates a new file under the next free hidden name in `host_dir`
// (FileSystem::CreateNew), and sets `path` to it. Throws as CreateNew.
std::unique_ptr<WriteStream> CreateTempFile(FileSystem& fs,
                                            std::string_view host_dir,
                                            std::string_view target,
                                            std::string& path);

// Whether a host name is one of these, and so a leftover of an interrupted
// run when no run is working; `target` is then the name it was meant for
// ("" when it does not say).
bool IsTemporaryName(std::string_view host_name, std::string* target = nullptr);

}  // namespace dos
