/*
 * Recognises attachments in a message line by line and works out a file name for each. A line is
 * tested against the marker table; its name then comes either from a value written in the line
 * (ClassicName) or from the header block around it, which HeaderRun collects above the line,
 * PartHeaderLines extends below it and FileOfPart judges once parsed. Both ways end in a
 * FoundName, whose flags later steer ShortNameOf and CopiedAsText. Lines must arrive in message
 * order, because whether a line that starts with a blank is a header line depends on the one
 * before it.
 */
#include "dos/mime/attachment_markers.h"

#include <algorithm>
#include <cstring>

#include "dos/ascii_case.h"

namespace dos::mime {

namespace {

// FindAttachmentMarker looks at a rule only where kMarkerStart occurs, so a rule with another
// beginning could not match. The build stops instead.
static_assert(std::all_of(kMarkers.begin(), kMarkers.end(),
                          [](const MarkerRule& rule) {
                            return rule.text.starts_with(kMarkerStart);
                          }));

constexpr std::string_view kContentType = "content-type";
// Field names are short; a line whose first bytes hold no colon is none.
constexpr std::size_t kFieldNameLimit = 76;

// An extension for a nameless part, by its type.
std::string_view ExtensionFor(std::string_view content_type) {
  struct Known {
    std::string_view type;
    std::string_view extension;
  };
  static constexpr std::array<Known, 31> kKnown = {{
      {"text/plain", "txt"},
      {"text/csv", "csv"},
      {"text/html", "html"},
      {"text/xml", "xml"},
      {"text/calendar", "ics"},
      {"text/vcard", "vcf"},
      {"text/x-vcard", "vcf"},
      {"text/rtf", "rtf"},
      {"application/pdf", "pdf"},
      {"application/zip", "zip"},
      {"application/gzip", "gz"},
      {"application/json", "json"},
      {"application/xml", "xml"},
      {"application/msword", "doc"},
      {"application/rtf", "rtf"},
      {"application/octet-stream", "bin"},
      {"application/pgp-signature", "asc"},
      {"image/png", "png"},
      {"image/jpeg", "jpg"},
      {"image/gif", "gif"},
      {"image/svg+xml", "svg"},
      {"image/tiff", "tif"},
      {"image/bmp", "bmp"},
      {"image/webp", "webp"},
      {"audio/mpeg", "mp3"},
      {"audio/ogg", "ogg"},
      {"audio/wav", "wav"},
      {"audio/x-wav", "wav"},
      {"video/mp4", "mp4"},
      {"video/mpeg", "mpg"},
      {"message/rfc822", "eml"},
  }};
  // The comparison is exact: a type in upper case or one still carrying parameters gets "bin", as
  // an unlisted type does.
  for (const Known& known : kKnown) {
    if (content_type == known.type) return known.extension;
  }
  return "bin";
}

}  // namespace

const MarkerRule& RuleOf(Marker marker) {
  for (const MarkerRule& rule : kMarkers) {
    if (rule.marker == marker) return rule;
  }
  // Reached for Marker::kNone, which has no row: the caller gets the application rule, not an
  // error.
  return kMarkers.front();
}

bool MayHoldMarker(std::string_view line) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin;
  while (p < end) {
    const void* colon = std::memchr(p, ':', static_cast<std::size_t>(end - p));
    if (colon == nullptr) return false;
    const char* at = static_cast<const char*>(colon);
    // The name is looked for backwards from each colon, so at least 12 bytes must stand before it
    // or the view would begin ahead of the line. The blank after the colon is required, as in
    // kMarkerStart.
    if (at - begin >= static_cast<std::ptrdiff_t>(kContentType.size()) &&
        at + 1 < end && at[1] == ' ' &&
        EqualsIgnoreCase(
            std::string_view(at - kContentType.size(), kContentType.size()),
            kContentType)) {
      return true;
    }
    p = at + 1;
  }
  return false;
}

Marker FindAttachmentMarker(std::string_view lower_line,
                            bool text_plain_counts) {
  // Each marker is searched on the whole line; the first one in the table's
  // order that occurs anywhere wins.
  std::size_t best = kMarkers.size();
  for (std::size_t at = lower_line.find(kMarkerStart);
       at != std::string_view::npos;
       at = lower_line.find(kMarkerStart, at + 1)) {
    const std::string_view rest = lower_line.substr(at);
    // Stopping below `best` means a later occurrence can only improve the result. With an image
    // type first and an application type further on in the line, best goes from 1 to 0, and
    // application wins although it stands later.
    for (std::size_t i = 0; i < kMarkers.size() && i < best; ++i) {
      if (kMarkers[i].needs_earlier_marker && !text_plain_counts) continue;
      if (rest.starts_with(kMarkers[i].text)) {
        best = i;
        break;
      }
    }
    if (best == 0) break;
  }
  return best < kMarkers.size() ? kMarkers[best].marker : Marker::kNone;
}

bool IsHeaderLine(std::string_view line, bool continues) {
  if (line.empty()) return false;
  if (line[0] == ' ' || line[0] == '\t') {
    // A folded line needs a header line to continue and something other than blanks in it.
    return continues && line.find_first_not_of(" \t") != std::string_view::npos;
  }
  if (line[0] == '-') return false;  // a boundary line, never a field
  // Most lines that are no header (every line of an encoded body) hold no
  // colon near their start: looked for at once.
  const std::size_t limit = std::min(line.size(), kFieldNameLimit);
  // A colon at index 76 or later is not seen, so the longest name accepted has 75 characters.
  const void* colon = std::memchr(line.data(), ':', limit);
  if (colon == nullptr) return false;
  const std::size_t name_end =
      static_cast<std::size_t>(static_cast<const char*>(colon) - line.data());
  for (std::size_t i = 0; i < name_end; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Refuses prose such as "Dear Bob: hello", where a blank comes before the colon.
    if (c <= ' ' || c >= 127) return false;
  }
  return name_end > 0;
}

bool BeginsContentType(std::string_view line) {
  return line.size() > kContentType.size() &&
         line[kContentType.size()] == ':' &&
         StartsWithIgnoreCase(line, kContentType);
}

// Unlike MayHoldMarker, this asks for no blank after the colon, so "Content-Type:text/html" counts
// here too.
bool HoldsContentType(std::string_view line) {
  for (std::size_t at = line.find(':'); at != std::string_view::npos;
       at = line.find(':', at + 1)) {
    if (at >= kContentType.size() &&
        EqualsIgnoreCase(
            line.substr(at - kContentType.size(), kContentType.size()),
            kContentType)) {
      return true;
    }
  }
  return false;
}

void HeaderRun::Add(std::string_view line, bool long_line) {
  if (long_line || line.size() > kHeaderLineLimit ||
      !IsHeaderLine(line, !lines_.empty())) {
    // Changes the id even when the run is already empty, so a naming recorded for the earlier id
    // no longer makes named() true.
    Clear();
    return;
  }
  lines_.emplace_back(line);
  bytes_ += line.size();
  // Drops the oldest lines first and leaves the id alone, as the run goes on. Lines of 5000 and
  // 4000 bytes make 9000, over 8192, so the first goes. The newest line stays, since one line
  // cannot exceed the block limit.
  while (lines_.size() > kBlockLines || bytes_ > kBlockBytes) {
    bytes_ -= lines_.front().size();
    lines_.erase(lines_.begin());
  }
}

void HeaderRun::Clear() {
  lines_.clear();
  bytes_ = 0;
  ++id_;
}

void HeaderRun::ClearFor(std::size_t count) {
  if (count == 0) return;
  lines_.clear();
  bytes_ = 0;
  // One step per line, so the id ends where `count` calls of Clear would leave it.
  id_ += count;
}

PartHeaderLines::PartHeaderLines(const HeaderRun& run, std::string_view start)
    : start_is_header_(start.size() <= kHeaderLineLimit &&
                       IsHeaderLine(start, !run.lines().empty())) {
  // A starting line that is no header line does not belong to the run above, so that run is left
  // out and the block begins with the line itself.
  if (start_is_header_) lines_ = run.lines();
  lines_.emplace_back(start);
}

bool PartHeaderLines::Offer(std::string_view line, bool long_line) {
  if (!open_) return false;
  // A folded line may follow either a starting line that is a header line or a line already
  // accepted below it.
  const bool continues = start_is_header_ || below_lines_ > 0;
  if (long_line || line.size() > kHeaderLineLimit ||
      !IsHeaderLine(line, continues) || HoldsContentType(line) ||
      below_lines_ >= kBlockLines || below_bytes_ + line.size() > kBlockBytes) {
    open_ = false;
    return false;
  }
  lines_.emplace_back(line);
  ++below_lines_;
  below_bytes_ += line.size();
  return true;
}

PartHeader PartHeaderLines::Read() const {
  const std::vector<std::string_view> views(lines_.begin(), lines_.end());
  return PartHeader(views);
}

std::string NameInCodePage(std::string_view name, CodePage page) {
  if (!IsValidUtf8(name)) return std::string(name);
  return Utf8ToCodePage(name, page);
}

FoundName ClassicName(std::string_view value_as_written, CodePage page) {
  FoundName found;
  std::string decoded = DecodeEncodedWords(value_as_written);
  // A difference after decoding is what shows that the value held encoded words.
  if (decoded != value_as_written) {
    for (char& c : decoded) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this replaces only ASCII
      // control characters.
      if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    found.read = true;
    // The path is cut after decoding, so a separator written inside an encoded word is seen by the
    // cut as well.
    found.name =
        LowerAsciiCopy(NameInCodePage(LastPathComponent(decoded), page));
  } else {
    found.name = LowerAsciiCopy(LastPathComponent(value_as_written));
  }
  return found;
}

std::optional<FoundName> FileOfPart(const PartHeader& header,
                                    std::int64_t attachment_number,
                                    CodePage page) {
  const std::string& type = header.content_type();
  // A multipart holds parts; an external body is a reference to content
  // stored elsewhere, with none of its own.
  if (type.starts_with("multipart/") || type == "message/external-body") {
    return std::nullopt;
  }
  // A name of its own decides before the disposition is looked at, so even an inline text/plain
  // part with a name counts as a file.
  if (std::optional<std::string> name = header.FileName()) {
    return FoundName{
        LowerAsciiCopy(NameInCodePage(LastPathComponent(*name), page)), true,
        false};
  }
  if (type == "message/rfc822") return FoundName{"forward.eml", true, true};
  if (header.disposition() == "attachment") {
    return NamelessPart(type, attachment_number);
  }
  // An inline part of a file type (an image of an HTML body, which names it
  // by its Content-ID, or one shown inline) is a file the reader should get.
  const bool file_type = !type.empty() && !type.starts_with("text/") &&
                         !type.starts_with("message/");
  // Without a name, an inline text/html part yields nothing, while an image/png with a Content-ID
  // and number 2 becomes "part2.png".
  if (file_type &&
      (header.has_content_id() || header.disposition() == "inline")) {
    return NamelessPart(type, attachment_number);
  }
  return std::nullopt;
}

FoundName NamelessPart(std::string_view content_type,
                       std::int64_t attachment_number) {
  return FoundName{"part" + std::to_string(attachment_number) + "." +
                       std::string(ExtensionFor(content_type)),
                   true, true};
}

std::string MarkerContentType(std::string_view lower_line) {
  const std::size_t at = lower_line.find(kMarkerStart);
  if (at == std::string_view::npos) return "";
  return FieldValue(lower_line.substr(at + kMarkerStart.size())).token();
}

ShortName ShortNameOf(const FoundName& found, CodePage page) {
  ShortName split = SplitShortName(found.name, page == CodePage::kUtf8);
  // The search finds nothing both for an empty base and for one made of "_" alone. Classic names
  // have `read` false and keep such a base.
  if (found.read && split.file.find_first_not_of('_') == std::string::npos) {
    split.file = "attach";
  }
  return split;
}

bool IsLineEncoding(std::string_view transfer_encoding) {
  return transfer_encoding.empty() || transfer_encoding == "7bit" ||
         transfer_encoding == "8bit";
}

bool CopiedAsText(const PartHeader& header, const FoundName& found) {
  // A made name rules out copying, so a nameless text/plain attachment is not copied as lines. The
  // encoding test also holds for "bat" files: one sent in base64 is refused.
  if (found.made || !IsLineEncoding(header.transfer_encoding())) return false;
  return header.content_type() == "text/plain" ||
         SplitShortName(found.name).ext == "bat";
}

// The text is a view, so the caller's line must still be in place at the first call after Reset.
// The result points into lower_, which the next lowering overwrites.
std::string_view LineText::lower() {
  if (!lowered_) {
    LowerAsciiCopy(text_, lower_);
    lowered_ = true;
  }
  return lower_;
}

}  // namespace dos::mime
