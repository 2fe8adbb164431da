#include "dos/mime/attachment_markers.h"

#include <algorithm>
#include <cstring>

#include "dos/ascii_case.h"

namespace dos::mime {

namespace {

static_assert(std::all_of(kMarkers.begin(), kMarkers.end(),
                          [](const MarkerRule& rule) {
                            return rule.text.starts_with(kMarkerStart);
                          }));

constexpr std::string_view kContentType = "content-type";
// Field names are short; a line whose first bytes hold no colon is none.
constexpr std::size_t kFieldNameLimit = 76;

// Whether the line holds "content-type: " in any case: the cheap test that
// spares most lines (every body line) a lower-cased copy.
bool MayHoldMarker(std::string_view line) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin;
  while (p < end) {
    const void* colon = std::memchr(p, ':', static_cast<std::size_t>(end - p));
    if (colon == nullptr) return false;
    const char* at = static_cast<const char*>(colon);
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
  for (const Known& known : kKnown) {
    if (content_type == known.type) return known.extension;
  }
  return "bin";
}

}  // namespace

Marker FindAttachmentMarker(std::string_view lower_line,
                            bool text_plain_counts) {
  // Each marker is searched on the whole line; the first one in the table's
  // order that occurs anywhere wins.
  std::size_t best = kMarkers.size();
  for (std::size_t at = lower_line.find(kMarkerStart);
       at != std::string_view::npos;
       at = lower_line.find(kMarkerStart, at + 1)) {
    const std::string_view rest = lower_line.substr(at);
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
    return continues && line.find_first_not_of(" \t") != std::string_view::npos;
  }
  if (line[0] == '-') return false;  // a boundary line, never a field
  // Most lines that are no header (every line of an encoded body) hold no
  // colon near their start: looked for at once.
  const std::size_t limit = std::min(line.size(), kFieldNameLimit);
  const void* colon = std::memchr(line.data(), ':', limit);
  if (colon == nullptr) return false;
  const std::size_t name_end =
      static_cast<std::size_t>(static_cast<const char*>(colon) - line.data());
  for (std::size_t i = 0; i < name_end; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c <= ' ' || c >= 127) return false;
  }
  return name_end > 0;
}

bool BeginsContentType(std::string_view line) {
  return line.size() > kContentType.size() &&
         line[kContentType.size()] == ':' &&
         StartsWithIgnoreCase(line, kContentType);
}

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
    Clear();
    return;
  }
  lines_.emplace_back(line);
  bytes_ += line.size();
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
  id_ += count;
}

PartHeaderLines::PartHeaderLines(const HeaderRun& run, std::string_view start)
    : start_is_header_(start.size() <= kHeaderLineLimit &&
                       IsHeaderLine(start, !run.lines().empty())) {
  if (start_is_header_) lines_ = run.lines();
  lines_.emplace_back(start);
}

bool PartHeaderLines::Offer(std::string_view line, bool long_line) {
  if (!open_) return false;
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

FoundName ClassicName(std::string_view value_as_written) {
  FoundName found;
  std::string decoded = DecodeEncodedWords(value_as_written);
  if (decoded != value_as_written) {
    for (char& c : decoded) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    found.read = true;
    found.name = LowerAsciiCopy(decoded);
  } else {
    found.name = LowerAsciiCopy(value_as_written);
  }
  return found;
}

std::optional<FoundName> FileOfPart(const PartHeader& header,
                                    std::int64_t attachment_number) {
  const std::string& type = header.content_type();
  if (type.starts_with("multipart/")) return std::nullopt;
  if (std::optional<std::string> name = header.FileName()) {
    return FoundName{LowerAsciiCopy(*name), true, false};
  }
  if (type == "message/rfc822") return FoundName{"forward.eml", true, true};
  if (header.disposition() == "attachment") {
    return FoundName{"part" + std::to_string(attachment_number) + "." +
                         std::string(ExtensionFor(type)),
                     true, true};
  }
  return std::nullopt;
}

ShortName ShortNameOf(const FoundName& found) {
  ShortName split = SplitShortName(found.name);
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
  if (found.made || !IsLineEncoding(header.transfer_encoding())) return false;
  return header.content_type() == "text/plain" ||
         SplitShortName(found.name).ext == "bat";
}

std::string_view LineText::lower() {
  if (!lowered_) {
    LowerAsciiCopy(text_, lower_);
    lowered_ = true;
  }
  return lower_;
}

NamingTracker::Event NamingTracker::Name(std::string_view value_as_written) {
  const FoundName found = ClassicName(value_as_written);
  if (found.name.empty()) return Event::kBad;
  name_ = names_.Give(ShortNameOf(found));
  run_.MarkNamed(block_run_id_);
  return Event::kGood;
}

NamingTracker::Event NamingTracker::NameWithoutMarker(std::string_view value) {
  ++count_;
  block_run_id_ = run_.id();
  return Name(value);
}

bool DeclaresMime(std::string_view top_header_line) {
  return StartsWithIgnoreCase(top_header_line, "mime-version:") ||
         StartsWithIgnoreCase(top_header_line, "content-type:");
}

void NamingTracker::NoteTopHeaderLine(std::string_view text) {
  if (text.empty()) {
    in_top_header_ = false;
  } else if (DeclaresMime(text)) {
    declares_mime_ = true;
  }
}

void NamingTracker::StopReadingHeaders() {
  read_headers_ = false;
  block_.reset();
  holding_ = false;
}

void NamingTracker::StartBlock(std::string_view line, bool classic) {
  if (!read_headers_ || !declares_mime_) return;
  block_.emplace(run_, line);
  block_classic_ = classic;
  classic_failed_ = false;
}

NamingTracker::Event NamingTracker::Decide() {
  const PartHeader header = block_->Read();
  block_.reset();
  std::optional<FoundName> found;
  if (block_classic_) {
    if (!block_named_before_) found = FileOfPart(header, count_);
    if (!found) return Event::kBad;
  } else {
    found = FileOfPart(header, count_ + 1);
    if (!found) return Event::kNone;
    ++count_;
  }
  block_name_ = names_.Give(ShortNameOf(*found));
  run_.MarkNamed(block_run_id_);
  return Event::kGood;
}

NamingTracker::Event NamingTracker::TestLine(LineText& line) {
  const std::string_view text = line.text();
  const bool may_begin_type = !text.empty() && LowerAsciiChar(text[0]) == 'c';
  if (!line.colon() && !may_begin_type) return Event::kNone;
  const bool fits = !line.long_line() && text.size() <= kStartLimit;
  if (line.colon() && MayHoldMarker(text) &&
      FindAttachmentMarker(line.lower(), count_ > 0) != Marker::kNone) {
    ++count_;
    block_run_id_ = run_.id();
    block_named_before_ = run_.named();
    const std::optional<std::string> value = NameParameterValue(text);
    if (value && !value->empty()) return Name(*value);
    if (fits) StartBlock(text, /*classic=*/true);
    if (value) {
      // An empty name ends the classic naming at once.
      if (!block_) return Event::kBad;
      classic_failed_ = true;
      return Event::kPending;
    }
    state_ = State::kSecondTry;
    return Event::kPending;
  }
  if (may_begin_type && fits && BeginsContentType(text) && !run_.named()) {
    block_run_id_ = run_.id();
    StartBlock(text, /*classic=*/false);
  }
  return Event::kNone;
}

NamingTracker::Event NamingTracker::Step(LineText& line) {
  if (in_top_header_) NoteTopHeaderLine(line.text());
  block_event_ = Event::kNone;
  named_marker_before_ = false;
  const State state = state_;
  bool taken = false;
  if (block_ && block_->open()) {
    taken = block_->Offer(line.text(), line.long_line());
  }
  Event event = Event::kNone;
  if (state == State::kSecondTry) {
    // The line after a marker line without a name: its "name=" decides;
    // without one the classic naming has failed, though it still reads
    // one line more.
    const std::optional<std::string> value = NameParameterValue(line.text());
    state_ = State::kTest;
    if (value && !value->empty()) {
      block_.reset();
      event = Name(*value);
      named_marker_before_ = event == Event::kGood;
    } else if (value) {
      classic_failed_ = true;
      if (!block_) event = Event::kBad;
    } else {
      state_ = State::kSkipOne;
      classic_failed_ = true;
      if (!block_) event = Event::kBad;
    }
  } else if (state == State::kSkipOne) {
    state_ = State::kTest;
  }
  if (block_ && !block_->open() && (!block_classic_ || classic_failed_)) {
    block_event_ = Decide();
  }
  if (state == State::kTest && !taken) {
    const bool was_reading = block_.has_value();
    event = TestLine(line);
    taken = !was_reading && block_.has_value();
  }
  holding_ = block_.has_value() && taken;
  run_.Add(line.text(), line.long_line());
  return event;
}

void NamingTracker::StepPlainLines(std::size_t count) {
  if (count == 0) return;
  block_event_ = Event::kNone;
  named_marker_before_ = false;
  holding_ = false;
  run_.ClearFor(count);
}

NamingTracker::Event NamingTracker::Finish() {
  block_event_ = Event::kNone;
  state_ = State::kTest;
  if (block_) {
    // The input ended: a classic naming still waiting has failed.
    classic_failed_ = true;
    block_->Close();
    block_event_ = Decide();
  }
  return block_event_;
}

}  // namespace dos::mime
