// The head of a line: its first 64 KiB. The message scan, the decoder and
// the rebuild look for markers, names, fields and boundaries there and
// nowhere else, and hold no more of any line, so they see the same lines
// alike and memory stays flat for any line length. One constant for all of
// them: a scan that looked further than the decoder would name parts the
// decoder never finds.
#pragma once

#include <cstddef>

namespace dos {

inline constexpr std::size_t kLineHead = 64 * 1024;

}  // namespace dos
