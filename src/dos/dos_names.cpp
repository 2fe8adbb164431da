#include "dos/dos_names.h"

namespace dos {

bool IsDosNameCharacter(char c) {
  // The dot is here too: the first one splits a name, a later one is no
  // part of either half.
  constexpr std::string_view kSpecial = " \"*+,/:;<=>?[\\]|.";
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u == 127) return false;
  return kSpecial.find(c) == std::string_view::npos;
}

void SplitAtFirstDot(std::string_view name, std::string_view& base,
                     std::string_view& ext) {
  const std::size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool IsShortName(std::string_view host_name) {
  std::string_view base, ext;
  SplitAtFirstDot(host_name, base, ext);
  if (base.empty() || base.size() > kBaseWidth || ext.size() > kExtWidth) {
    return false;
  }
  // "NAME." is no DOS name: DOS drops the dot.
  if (base.size() < host_name.size() && ext.empty()) return false;
  for (char c : base) {
    if (!IsDosNameCharacter(c)) return false;
  }
  for (char c : ext) {
    if (!IsDosNameCharacter(c)) return false;
  }
  return true;
}

}  // namespace dos
