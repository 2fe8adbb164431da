#include "rebuild/name_marker.h"

#include "dos/part_header.h"

namespace rebuild {

namespace {

constexpr std::string_view kNameKey = "name=";

}  // namespace

std::string NameMarkerFor(std::string_view orig_name) {
  std::string marker(kNameKey);
  marker += '"';
  marker += orig_name;
  return marker;
}

bool NamesAttachment(std::string_view lower_line, std::string_view orig_name) {
  for (std::size_t at = lower_line.find(kNameKey);
       at != std::string_view::npos;
       at = lower_line.find(kNameKey, at + 1)) {
    // A quoted value is compared from right after its quote on (a prefix
    // test); a bare one is read as the scan reads it.
    std::string_view value = lower_line.substr(at + kNameKey.size());
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
    } else {
      value = dos::ParameterValueAt(value);
    }
    if (value.starts_with(orig_name)) return true;
  }
  return false;
}

}  // namespace rebuild
