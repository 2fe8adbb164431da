// Which line ends a file's bytes hold, followed as the bytes go by: what
// lets a line-end rewrite of a held file be skipped or undone (a round trip
// gives the old bytes back where they held no CR LF).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace dos::overlay {

// Which line ends a file's bytes hold, once all of them have been seen.
struct LineFlags {
  bool known = false;
  bool crlf = false;     // a line feed right after a carriage return
  bool bare_lf = false;  // any other line feed
};

// Follows the line ends of bytes as they go by, a piece at a time.
class LineScanner {
 public:
  void Scan(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) return;
    if (last_cr_ && data[0] == '\n') crlf_ = true;
    // Line feeds one by one until one follows no carriage return (at once
    // in a file of LF ends).
    for (std::size_t pos = 0; !bare_lf_ && pos < n;) {
      const void* hit = std::memchr(data + pos, '\n', n - pos);
      if (hit == nullptr) break;
      const std::size_t lf =
          static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      const bool after_cr = lf > 0 ? data[lf - 1] == '\r' : last_cr_;
      (after_cr ? crlf_ : bare_lf_) = true;
      pos = lf + 1;
    }
    // Carriage returns until one comes before a line feed: a file of LF
    // ends mostly has none, and is passed over in one search.
    for (std::size_t pos = 0; !crlf_ && pos < n;) {
      const void* hit = std::memchr(data + pos, '\r', n - pos);
      if (hit == nullptr) break;
      const std::size_t cr =
          static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (cr + 1 < n && data[cr + 1] == '\n') crlf_ = true;
      pos = cr + 1;
    }
    last_cr_ = data[n - 1] == '\r';
  }
  LineFlags Flags() const { return {true, crlf_, bare_lf_}; }

 private:
  bool last_cr_ = false;
  bool crlf_ = false;
  bool bare_lf_ = false;
};

}  // namespace dos::overlay
