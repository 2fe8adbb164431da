#include "rebuild/header_filter.h"

#include <array>
#include <string_view>

#include "dos/ascii_case.h"

namespace rebuild {

namespace {

// Tested in this order; the first found ends the search. Each has the same
// effect, so the order matters only for speed.
constexpr std::array<std::string_view, 13> kMarkers = {
    "content-type: multipart/mixed;",
    "content-type: text/plain;",
    "content-type: message/",
    "content-type:",
    "content-transfer-encoding:",
    "content-disposition:",
    "content-length:",
    "-part-break",
    "nextpart",
    "boundary=",
    "mime-version:",
    "this is a multi-part message in mime format",
    "charset=\"iso-8859-1\"",
};

}  // namespace

bool FilterHeaderLine(std::string& line) {
  const std::string lower = dos::LowerAsciiCopy(line);
  for (std::string_view marker : kMarkers) {
    if (lower.find(marker) != std::string::npos) {
      line.assign(1, ' ');
      return false;
    }
  }
  return true;
}

}  // namespace rebuild
