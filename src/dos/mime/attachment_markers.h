// How the message scan finds and names attachments, line by line, as one
// piece of code the decoder follows: the decoder must write exactly the
// attachments the scan names, under exactly the scan's short names, so it
// replays the scan's recognition over its own input instead of judging
// parts by MIME rules of its own. The rebuild finds a text attachment by
// the same readings.
//
// The scan tests each line it reads for five markers in a fixed order; a
// marker found counts, and naming takes the "name=" value from that line
// or, failing that, from the next one (a further line is read and the
// classic naming given up when neither holds one). Lines naming reads are
// not tested for markers. Where the classic naming gives up, and at a line
// that begins a Content-Type field no marker matched, the part's header
// block decides: a part that carries a file (a file name, the disposition
// "attachment", a forwarded message) is named from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/charsets.h"
#include "dos/line_head.h"
#include "dos/part_header.h"
#include "dos/short_name.h"

namespace dos::mime {

enum class Marker { kNone, kApplication, kImage, kVideo, kAudio, kTextPlain };

struct MarkerRule {
  std::string_view text;  // searched anywhere in the lower-cased line
  std::string_view kind;  // the word the scan's failure line shows
  Marker marker;
  // Only a plain-text part after an earlier attachment header counts: the
  // first text/plain part of a message is its own text.
  bool needs_earlier_marker;
};

// The five markers, in the order the scan tests them.
inline constexpr std::array<MarkerRule, 5> kMarkers = {{
    {"content-type: application/", "application", Marker::kApplication, false},
    {"content-type: image/", "image", Marker::kImage, false},
    {"content-type: video/", "video", Marker::kVideo, false},
    {"content-type: audio/", "audio", Marker::kAudio, false},
    {"content-type: text/plain;", "text", Marker::kTextPlain, true},
}};

// What every marker begins with.
inline constexpr std::string_view kMarkerStart = "content-type: ";

// The first of the markers, in the scan's order, that `lower_line` (A-Z
// lower-cased, nothing else) holds anywhere; "content-type: text/plain;"
// counts only when `text_plain_counts` (an earlier marker of the message
// was found).
Marker FindAttachmentMarker(std::string_view lower_line,
                            bool text_plain_counts);

// Whether `line` holds "content-type: " in any case: the cheap test that
// spares most lines (every body line) a lower-cased copy for the markers.
bool MayHoldMarker(std::string_view line);

// The marker's rule (its text and the word the scan's failure line shows).
const MarkerRule& RuleOf(Marker marker);

// --- The part header around a line

// Limits of a part header as the naming reads it: lines longer than
// kHeaderLineLimit are no header lines; at most kBlockLines lines and
// kBlockBytes bytes above the line that starts the reading, and as many
// below it; a starting line longer than kStartLimit (the decoder's line
// head) starts none.
inline constexpr std::size_t kHeaderLineLimit = 8 * 1024;
inline constexpr std::size_t kBlockLines = 32;
inline constexpr std::size_t kBlockBytes = 8 * 1024;
inline constexpr std::size_t kStartLimit = kLineHead;

// Whether `line` can stand in a header: a field ("Name:", the name of
// printable ASCII without blanks, not beginning with "-") or, when
// `continues` (a header line came just before), a continuation line (a
// blank or tab first, not blanks alone).
bool IsHeaderLine(std::string_view line, bool continues);

// Whether `line` begins a Content-Type field ("content-type:" in any case
// at its start).
bool BeginsContentType(std::string_view line);

// Whether `line` holds "content-type:" anywhere, in any case: a header read
// below its starting line ends before such a line.
bool HoldsContentType(std::string_view line);

// The header lines that stand right before the current line of a message:
// the run of header lines since the last line that is not one (or since
// the start). Given every line of the message in order, each once its
// marker tests are over. Keeps the last kBlockLines lines, kBlockBytes
// bytes at most.
class HeaderRun {
 public:
  void Add(std::string_view line, bool long_line = false);
  void Clear();
  // As `count` lines that are no header lines would (Add of each).
  void ClearFor(std::size_t count);
  const std::vector<std::string>& lines() const { return lines_; }
  // Changes whenever a line that is no header line ends the run.
  std::uint64_t id() const { return id_; }
  // Records a naming at a line tested while the run's id was `id`: no
  // second naming from the header block of the same run.
  void MarkNamed(std::uint64_t id) { named_id_ = id; }
  bool named() const { return named_id_ == id_; }

 private:
  std::vector<std::string> lines_;
  std::size_t bytes_ = 0;
  std::uint64_t id_ = 0;
  std::uint64_t named_id_ = UINT64_MAX;
};

// A part's header block gathered around its starting line: the run before
// it, the line itself, then the lines below that are header lines, up to
// the first that is not one or holds "content-type:", within the limits.
class PartHeaderLines {
 public:
  PartHeaderLines(const HeaderRun& run, std::string_view start);

  bool open() const { return open_; }
  // Offers the next line below; true when it belongs to the block. The
  // first line refused closes it.
  bool Offer(std::string_view line, bool long_line = false);
  void Close() { open_ = false; }

  PartHeader Read() const;

 private:
  std::vector<std::string> lines_;
  std::size_t below_lines_ = 0;
  std::size_t below_bytes_ = 0;
  bool start_is_header_;
  bool open_ = true;
};

// --- Names

// An attachment name as the table holds it (A-Z lower-cased), and whether
// the header reading gave it (decoded encoded words, RFC 2231, a name made
// for a nameless part) rather than the classic rule alone.
struct FoundName {
  std::string name;
  bool read = false;
  bool made = false;  // made from the part's place and type
};

// The name from the classic rule's "name=" value as it stands in the line
// read (not lower-cased): RFC 2047 words decoded (control characters made
// "_") and written in `page` (NameInCodePage), then A-Z lower-cased. A value
// without encoded words keeps its bytes.
FoundName ClassicName(std::string_view value_as_written,
                      CodePage page = CodePage::kCp437);

// A name the header reading decoded (UTF-8) as the reader's code page
// writes it: a name that is not valid UTF-8 (raw bytes nothing declared a
// charset for) keeps its bytes.
std::string NameInCodePage(std::string_view name, CodePage page);

// The file a part carries, by its header: nullopt when it carries none (a
// multipart, an external body, or no name, no disposition "attachment", no
// forwarded message and no inline part of a file type: one with a
// Content-ID or the disposition "inline", of a type neither text/ nor
// message/). A nameless part gets "forward.eml" (a forwarded message) or
// "part" + `attachment_number` + an extension for its type ("part2.png").
// The name of a nameless part that carries a file: "part" +
// `attachment_number` + an extension for its type ("part2.csv").
FoundName NamelessPart(std::string_view content_type,
                       std::int64_t attachment_number);

// The type ("image/png") a marker line declares after its first
// "content-type: " (`lower_line` lower-cased); "" when it holds none.
std::string MarkerContentType(std::string_view lower_line);

std::optional<FoundName> FileOfPart(const PartHeader& header,
                                    std::int64_t attachment_number,
                                    CodePage page = CodePage::kCp437);

// The short name of a found name: the classic split (SplitShortName); for a
// name the header reading gave, a base that comes out empty or all "_"
// becomes "attach". In the UTF-8 code page no cut splits a character.
ShortName ShortNameOf(const FoundName& found, CodePage page = CodePage::kCp437);

// Whether the rebuild copies the attachment's lines (Type "-text-") rather
// than its decoded bytes UU-encoded: a 7bit or 8bit (or unmarked) text/plain
// part with a name of its own, or one whose extension is "bat".
bool CopiedAsText(const PartHeader& header, const FoundName& found);

// Whether an encoding leaves a text body as lines a reader can read.
bool IsLineEncoding(std::string_view transfer_encoding);

// A line and its lower-cased copy, made on first use (most lines of a body
// never need one).
class LineText {
 public:
  // `colon` false: the text holds no ": ", which spares the marker test;
  // `long_line`: the text is the head of a longer line.
  void Reset(std::string_view text, bool colon = true, bool long_line = false) {
    text_ = text;
    colon_ = colon;
    long_line_ = long_line;
    lowered_ = false;
  }
  std::string_view text() const { return text_; }
  bool colon() const { return colon_; }
  bool long_line() const { return long_line_; }
  std::string_view lower();

 private:
  std::string_view text_;
  bool colon_ = true;
  bool long_line_ = false;
  std::string lower_;
  bool lowered_ = false;
};

}  // namespace dos::mime
