#include "rebuild/header_filter.h"

#include <algorithm>
#include <array>
#include <string>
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

constexpr std::size_t kLongestMarker =
    std::max_element(kMarkers.begin(), kMarkers.end(),
                     [](std::string_view a, std::string_view b) {
                       return a.size() < b.size();
                     })
        ->size();

// A line is lower-cased a window at a time, each window overlapping the one
// before by a marker's length less one: a marker is found wherever it
// stands, and a long line of the text part is not copied whole.
constexpr std::size_t kWindow = 64 * 1024;

}  // namespace

bool FilterHeaderLine(std::string& line) {
  std::string lower;
  for (std::size_t at = 0;; at += kWindow - (kLongestMarker - 1)) {
    const std::string_view window = std::string_view(line).substr(at, kWindow);
    dos::LowerAsciiCopy(window, lower);
    for (std::string_view marker : kMarkers) {
      if (lower.find(marker) != std::string::npos) {
        line.assign(1, ' ');
        return false;
      }
    }
    if (at + window.size() >= line.size()) return true;
  }
}

}  // namespace rebuild
