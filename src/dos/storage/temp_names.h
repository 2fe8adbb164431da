// The hidden names under which a file is written before it takes its own:
// ".attxfer-TARGET-NNNNNN.tmp" (or ".attxfer-NNNNNN.tmp"). The repair pass
// of the next run knows them by this shape and removes what a kill left.
#pragma once

#include <string>
#include <string_view>

namespace dos {

inline constexpr std::string_view kTempStart = ".attxfer-";
inline constexpr std::string_view kTempEnd = ".tmp";

// A hidden name in `host_dir` for a file to become `target` (a base name,
// or empty), numbered by this process; a name already taken (a leftover of
// a killed run) is for the caller to skip by asking again.
std::string NextTempPath(std::string_view host_dir, std::string_view target);

}  // namespace dos
