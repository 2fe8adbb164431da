#include "dos/commands/line_ends.h"

#include <cstring>

namespace dos {

// Both converters scan for the one byte that matters with memchr and copy
// the runs between hits in bulk, so plain text converts at memory speed.

void Unix2DosConverter::Convert(std::string_view chunk, std::string& out) {
  const char* data = chunk.data();
  const std::size_t n = chunk.size();
  std::size_t pos = 0;
  while (pos < n) {
    const void* hit = std::memchr(data + pos, '\n', n - pos);
    if (hit == nullptr) {
      out.append(data + pos, n - pos);
      break;
    }
    const std::size_t lf = static_cast<const char*>(hit) - data;
    out.append(data + pos, lf - pos);
    const bool after_cr = lf > 0 ? data[lf - 1] == '\r' : last_was_cr_;
    out.append(after_cr ? "\n" : "\r\n");
    pos = lf + 1;
  }
  if (n > 0) last_was_cr_ = data[n - 1] == '\r';
}

void Dos2UnixConverter::Convert(std::string_view chunk, std::string& out) {
  const char* data = chunk.data();
  const std::size_t n = chunk.size();
  if (n == 0) return;
  // A CR held back at the end of the last chunk is dropped only when this
  // chunk goes on with its LF.
  if (pending_cr_) {
    if (data[0] != '\n') out.push_back('\r');
    pending_cr_ = false;
  }
  std::size_t pos = 0;
  while (pos < n) {
    const void* hit = std::memchr(data + pos, '\r', n - pos);
    if (hit == nullptr) {
      out.append(data + pos, n - pos);
      break;
    }
    const std::size_t cr = static_cast<const char*>(hit) - data;
    out.append(data + pos, cr - pos);
    if (cr + 1 == n) {
      pending_cr_ = true;
    } else if (data[cr + 1] != '\n') {
      out.push_back('\r');  // a lone CR stays
    }
    pos = cr + 1;
  }
}

void Dos2UnixConverter::Finish(std::string& out) {
  if (pending_cr_) out.push_back('\r');
  pending_cr_ = false;
}

std::string Unix2Dos(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  Unix2DosConverter converter;
  converter.Convert(bytes, out);
  return out;
}

std::string Dos2Unix(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Dos2UnixConverter converter;
  converter.Convert(bytes, out);
  converter.Finish(out);
  return out;
}

}  // namespace dos
