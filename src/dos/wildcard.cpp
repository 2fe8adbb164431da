/*
 * Pattern and name are both cut at the first dot, and each half is compared at its fixed width.
 * The constructor expands the pattern once into upper-case, blank-padded buffers; Matches then
 * pads and upper-cases the name while comparing.
 */
#include "dos/wildcard.h"

#include <algorithm>
#include <cstddef>

#include "dos/ascii_case.h"

namespace dos {
namespace {

void Expand(std::string_view part, char* out, std::size_t width) {
  std::fill(out, out + width, ' ');
  for (std::size_t i = 0; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      std::fill(out + i, out + width, '?');
      break;
    }
    out[i] = UpperAsciiChar(part[i]);
  }
}

bool MatchPart(const char* expanded, std::size_t width, std::string_view part) {
  // An overlong name is refused, not cut, so even "*.*" misses it.
  if (part.size() > width) return false;
  for (std::size_t i = 0; i < width; ++i) {
    const char c = i < part.size() ? UpperAsciiChar(part[i]) : ' ';
    if (expanded[i] != '?' && expanded[i] != c) return false;
  }
  return true;
}

}  // namespace

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
  std::string_view base, ext;
  SplitAtFirstDot(pattern, base, ext);
  Expand(base, base_, kBaseWidth);
  Expand(ext, ext_, kExtWidth);
}

bool WildcardPattern::Matches(std::string_view name) const {
  std::string_view base, ext;
  SplitAtFirstDot(name, base, ext);
  // Without this, "A.B.C" would pass "*.*", since "B.C" fits three characters.
  if (ext.find('.') != std::string_view::npos) return false;
  return MatchPart(base_, kBaseWidth, base) && MatchPart(ext_, kExtWidth, ext);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  return WildcardPattern(pattern).Matches(name);
}

std::string_view WildcardFixedPrefix(std::string_view pattern) {
  std::string_view base = pattern.substr(0, pattern.find('.'));
  // Cutting comes first: "ABCDEFGHI*" gives "ABCDEFGH".
  base = base.substr(0, std::min(base.size(), kBaseWidth));
  return base.substr(0, base.find_first_of("*?"));
}

}  // namespace dos
