#include "rebuild/name_marker.h"

#include <optional>

#include "dos/ascii_case.h"
#include "dos/mime/attachment_markers.h"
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

bool NamesAttachment(std::string_view line, std::string_view orig_name,
                     dos::CodePage page) {
  const std::string lower = dos::LowerAsciiCopy(line);
  for (std::size_t at = lower.find(kNameKey); at != std::string::npos;
       at = lower.find(kNameKey, at + 1)) {
    const std::size_t start = at + kNameKey.size();
    const std::string_view written = dos::ParameterValueAt(line.substr(start));
    const dos::mime::FoundName found = dos::mime::ClassicName(written, page);
    if (found.read) {
      if (found.name.starts_with(orig_name)) return true;
      continue;
    }
    // A quoted value is compared from right after its quote on (a prefix
    // test); a bare one is read as the scan reads it; a Windows path in
    // either by its last component, as the scan names it.
    std::string_view value = std::string_view(lower).substr(start);
    const std::string_view read = dos::ParameterValueAt(value);
    if (read.find('\\') != std::string_view::npos) {
      value = dos::LastPathComponent(read);
    } else if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
    } else {
      value = read;
    }
    if (value.starts_with(orig_name)) return true;
  }
  return false;
}

namespace {

bool HoldsName(std::string_view line) {
  const std::optional<std::string> value = dos::NameParameterValue(line);
  return value && !value->empty();
}

}  // namespace

std::string HeaderName(context::RunContext& context, scan::MessageLines& lines,
                       const std::string& line, dos::CodePage page) {
  if (line.size() > dos::mime::kStartLimit ||
      !dos::mime::HoldsContentType(line)) {
    return "";
  }
  // Where the classic rule finds a name (on the line or the next), the
  // scan took that name, and the "name=" test finds it there.
  const scan::MessageLines::Ahead* next = lines.Peek(context, 0);
  if (HoldsName(line) || (next != nullptr && HoldsName(next->head))) return "";
  dos::mime::PartHeaderLines part(lines.run(), line);
  for (std::size_t n = 0; part.open(); ++n) {
    const scan::MessageLines::Ahead* below = lines.Peek(context, n);
    if (below == nullptr) {
      part.Close();
    } else {
      part.Offer(below->head, !below->whole);
    }
  }
  const std::optional<dos::mime::FoundName> found =
      dos::mime::FileOfPart(part.Read(), 0, page);
  if (!found || found->made) return "";
  return found->name;
}

}  // namespace rebuild
