#include "rebuild/name_marker.h"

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
    std::string_view value = lower_line.substr(at + kNameKey.size());
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
    } else {
      value = value.substr(0, value.find_first_of("; \t"));
    }
    if (value.starts_with(orig_name)) return true;
  }
  return false;
}

}  // namespace rebuild
