// DOS wildcards in the last name of a path, matched as DOS's file control
// block matches them: each part of the name at its full 8.3 width, "*"
// filling the rest of its part with "?", blanks after the end. So "?"
// matches one character or none at the end of a part ("0*.?" takes names
// beginning with 0 whose extension has at most one character), and case is
// ignored.
#pragma once

#include <string_view>

#include "dos/dos_names.h"

namespace dos {

bool HasWildcard(std::string_view name);

// A pattern compiled once, matched against many names.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string_view pattern);
  bool Matches(std::string_view name) const;

 private:
  char base_[kBaseWidth];
  char ext_[kExtWidth];
};

// One match of `name` against `pattern`.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The fixed beginning of a pattern's base, as far as DOS compares it (eight
// characters): every matching name begins with it.
std::string_view WildcardFixedPrefix(std::string_view pattern);

}  // namespace dos
