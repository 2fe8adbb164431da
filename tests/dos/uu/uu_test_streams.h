// What the encoder tests share: the string streams of tests/support and the
// whole UU block of a payload.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/storage/file_system.h"
#include "dos/uu/uu_encoder.h"
#include "support/string_streams.h"

namespace dos::uu {

using testing_support::StringReadStream;
using testing_support::StringWriteStream;

// The whole UU block for `bytes`.
inline std::string Encoded(const std::string& bytes, std::string_view name,
                           std::size_t piece = 0) {
  StringReadStream in(bytes, piece);
  StringWriteStream out;
  UuEncode(in, name, out);
  return out.bytes();
}

}  // namespace dos::uu
