// The attachment naming steps, written once: the message scan and the
// decoder both name a message's attachments by stepping its lines, in
// order, through one NamingTracker, so that the decoder writes exactly the
// attachments the scan names, under exactly the scan's short names.
//
// The scan reads a message and may look ahead in it: it steps every line
// it reads and, where naming waits for lines below (a part's header block),
// lets the tracker decide at once from the lines ahead (DecideNow), which
// it reads and steps later as usual. The decoder reads its input once and
// cannot look ahead: it steps its lines and learns the outcome for a part
// header when the line that ends it is stepped (block_event). Both come to
// the same outcomes: the lines of a part's header block hold no marker and
// begin no Content-Type field, so no step in between could tell them apart.
//
// The steps: each line is tested for the five markers (attachment_markers.h)
// in their order; a marker found counts, and the classic naming takes the
// "name=" value from that line or, failing that, from the next one (a
// further line is read, never tested, and the classic naming given up when
// neither holds one). Lines naming reads are not tested for markers. Where
// the classic naming gives up, and at a line that begins a Content-Type
// field no marker matched, the part's header block decides: a part that
// carries a file (a file name, the disposition "attachment", a forwarded
// message, an inline part of a file type) is named from it. A part is named
// once: a header run that has named a part names no more. The body of a
// message/external-body part (the header of content stored elsewhere)
// names nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/mime/attachment_markers.h"
#include "dos/part_header.h"
#include "dos/short_name.h"

namespace dos::mime {

// Whether a line of a message's own header (the lines before its first
// empty line) says the message is MIME: a MIME-Version or a Content-Type
// field. Only in such a message is a part's header block read for a name:
// the program's own rebuilt messages carry a text attachment's header lines
// in their text, and must not be rebuilt again on every run.
bool DeclaresMime(std::string_view top_header_line);

class NamingTracker {
 public:
  // Names the header reading decodes are written in `page`.
  explicit NamingTracker(CodePage page = CodePage::kCp437)
      : page_(page), names_(page == CodePage::kUtf8) {}

  enum class Event {
    kNone,     // no marker, or a line naming read and gave up on
    kPending,  // a marker without a name: the next lines decide
    kGood,     // a named attachment: see name() and found()
    kBad,      // naming failed
  };

  // A line below the current one, for a reader that can look ahead: its
  // head, and whether it is longer than its head.
  struct AheadLine {
    std::string_view text;
    bool long_line = false;
  };
  // The `n`-th line after the last one stepped (0: the next); nullopt when
  // there is none (the input ends, or a part's header cannot reach it).
  using LookAhead = std::function<std::optional<AheadLine>(std::size_t n)>;

  // The step for the next line of the message. First, when this line ends
  // a part header the tracker was reading ahead in, the outcome for that
  // part is block_event() (kGood with block_name(), kBad, or kNone); then
  // the returned event is this line's own.
  Event Step(LineText& line);
  Event block_event() const { return block_event_; }
  // At the end of the input: the outcome for a part header still read.
  Event Finish();

  // Decides, from the lines ahead, the naming the tracker waits for: the
  // classic naming is given up (the reader found no name where it looks)
  // and the part's header block, read on through `ahead`, decides. kGood
  // (block_name()), kBad for a marker's naming, kNone for a Content-Type
  // line that names no file. The lines looked at are stepped later as
  // usual.
  Event DecideNow(const LookAhead& ahead);

  // Names an attachment whose marker line is not in the input (see the
  // decoder's fragment rules): counts a marker and names `value` as the scan
  // did. kGood, or kBad for a value that decodes to nothing (its name would
  // be made from the part's number).
  Event NameWithoutMarker(std::string_view value);

  // The short name of the last kGood line event, and of the last kGood
  // block event.
  const ShortName& name() const { return name_; }
  const ShortName& block_name() const { return block_name_; }
  // The name found by the last kGood event, line or block, as the table
  // holds it.
  const FoundName& found() const { return found_; }
  // The header block that decided the last block event.
  const PartHeader& block_header() const { return block_header_; }
  // The marker of the last marker line, and the scan's AttachmentsInMessage:
  // the markers found in the message and the parts named at a Content-Type
  // line.
  Marker marker() const { return marker_; }
  std::int64_t count() const { return count_; }

  // The header block of the part whose marker line was stepped last, read
  // on through `ahead`; nullopt when that line was too long to start one.
  std::optional<PartHeader> MarkerPart(const LookAhead& ahead);

  // From here on only the classic rule names (the scan's mime.txt holds
  // what the classic rules put there, nothing of the header blocks it read
  // whole): no part header is read ahead, and no name is made from a
  // part's number in the message, which counts the parts named from their
  // headers.
  void StopReadingHeaders();

  // Whether the classic naming of the last marker still reads a further
  // line (the one after a marker line without a name, or the line it reads
  // and gives up on).
  bool reading_further() const { return state_ != State::kTest; }
  // Whether a part header is read ahead for a naming not decided yet.
  bool block_open() const { return block_.has_value(); }
  // Whether the line just stepped belongs to a part header whose naming is
  // not decided yet (the decoder holds such lines back in a body).
  bool holding() const { return holding_; }
  // Whether the part header read ahead before the line just stepped is done
  // with at it: decided (block_event()) or given up for a name on the line
  // after its marker line (named_marker_before()). The line that decides
  // one part header may begin the next (a line holding "content-type:"
  // ends the one and starts the other), so holding() can be true as well:
  // the lines held so far belong to the header just done with, this line
  // to the next.
  bool block_ended() const { return block_ended_; }
  // Whether the line just stepped named the part whose marker line came
  // just before it (the name on the line after the marker line).
  bool named_marker_before() const { return named_marker_before_; }
  // Whether naming is reading ahead for a marker of an earlier line.
  bool reading_ahead() const {
    return state_ != State::kTest || block_.has_value();
  }

  // Whether the line just stepped was passed over untested, as a line of
  // an external body's body. The scan keeps such lines out of mime.txt:
  // read there without the header that made them an external body's, they
  // would name parts the scan never named.
  bool passed_over() const { return passed_over_; }

  // Whether the message's own header is still being read (its end is
  // looked for in every line).
  bool in_top_header() const { return in_top_header_; }

  // Whether plain lines may be stepped at once (StepPlainLines): not while
  // naming reads ahead, in the message's own header, or in an external
  // body (whose end, a boundary line, may look plain).
  bool takes_plain_lines() const {
    return !reading_ahead() && !in_top_header_ && !in_external_body_;
  }

  // Steps over `count` plain lines (Channels::TakePlainLines,
  // LineSource::TakePlainLines) where takes_plain_lines(): what Step does
  // for each, none of them being a marker, a header line or a "name=" line
  // that naming waits for.
  void StepPlainLines(std::size_t count);

 private:
  enum class State { kTest, kSecondTry, kSkipOne };
  void NoteTopHeaderLine(std::string_view text);
  Event Name(std::string_view value_as_written);
  Event TestLine(LineText& line);
  void StartBlock(std::string_view line, bool classic);
  Event Decide();

  CodePage page_;
  State state_ = State::kTest;
  std::int64_t count_ = 0;
  Marker marker_ = Marker::kNone;
  std::string marker_type_;  // the type the marker line declares
  HeaderRun run_;
  MessageShortNames names_;
  ShortName name_;
  ShortName block_name_;
  FoundName found_;
  PartHeader block_header_{std::vector<std::string_view>{}};
  bool read_headers_ = true;
  // The message's own header, and whether it said the message is MIME.
  bool in_top_header_ = true;
  bool declares_mime_ = false;
  // The part header read ahead: after a marker whose classic naming may
  // fail (`block_classic_`), or at a Content-Type line no marker matched.
  std::optional<PartHeaderLines> block_;
  bool block_classic_ = false;
  bool classic_failed_ = false;
  bool block_named_before_ = false;  // the run had a naming already
  std::uint64_t block_run_id_ = 0;
  Event block_event_ = Event::kNone;
  // The header block around the last marker line, whatever names it (the
  // scan asks it how the part is sent).
  std::optional<PartHeaderLines> marker_part_;
  bool holding_ = false;
  bool block_ended_ = false;
  bool passed_over_ = false;
  bool named_marker_before_ = false;
  // In the body of a message/external-body part (up to a boundary line).
  bool in_external_body_ = false;
};

}  // namespace dos::mime
