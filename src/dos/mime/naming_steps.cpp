#include "dos/mime/naming_steps.h"

#include <utility>

#include "dos/ascii_case.h"

namespace dos::mime {

namespace {

// Reads a part header on to its end through the lines ahead.
void ReadOn(PartHeaderLines& part, const NamingTracker::LookAhead& ahead) {
  for (std::size_t n = 0; part.open(); ++n) {
    const std::optional<NamingTracker::AheadLine> line = ahead(n);
    if (line) {
      part.Offer(line->text, line->long_line);
    } else {
      part.Close();
    }
  }
}

}  // namespace

NamingTracker::Event NamingTracker::Name(std::string_view value_as_written) {
  found_ = ClassicName(value_as_written, page_);
  if (found_.name.empty()) {
    // A value whose encoded words decode to nothing names no file: the part
    // is named as a nameless part that carries one is, by its number in
    // the message. Where the part headers are not read (the scan's
    // mime.txt), the parts named from them, and every line before the
    // input, went uncounted: the part is left to the run over the whole
    // data file.
    if (!read_headers_) return Event::kBad;
    found_ = NamelessPart(marker_type_, count_);
  }
  name_ = names_.Give(ShortNameOf(found_, page_));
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
  // An external body's own body is the header of content stored
  // elsewhere: nothing in it names a part of this message.
  if (header.content_type() == "message/external-body") {
    in_external_body_ = true;
  }
  std::optional<FoundName> found;
  if (block_classic_) {
    if (!block_named_before_) found = FileOfPart(header, count_, page_);
    if (!found) return Event::kBad;
  } else {
    found = FileOfPart(header, count_ + 1, page_);
    if (!found) return Event::kNone;
    ++count_;
  }
  found_ = std::move(*found);
  block_header_ = header;
  block_name_ = names_.Give(ShortNameOf(found_, page_));
  run_.MarkNamed(block_run_id_);
  return Event::kGood;
}

NamingTracker::Event NamingTracker::TestLine(LineText& line) {
  const std::string_view text = line.text();
  if (in_external_body_) {
    // Up to the boundary that ends the part.
    if (!text.starts_with("--")) {
      passed_over_ = true;
      return Event::kNone;
    }
    in_external_body_ = false;
  }
  const bool may_begin_type = !text.empty() && LowerAsciiChar(text[0]) == 'c';
  if (!line.colon() && !may_begin_type) return Event::kNone;
  const bool fits = !line.long_line() && text.size() <= kStartLimit;
  const Marker marker = line.colon() && MayHoldMarker(text)
                            ? FindAttachmentMarker(line.lower(), count_ > 0)
                            : Marker::kNone;
  if (marker != Marker::kNone) {
    ++count_;
    marker_ = marker;
    marker_type_ = MarkerContentType(line.lower());
    block_run_id_ = run_.id();
    block_named_before_ = run_.named();
    marker_part_.reset();
    if (fits) marker_part_.emplace(run_, text);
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
  block_ended_ = false;
  passed_over_ = false;
  const State state = state_;
  bool taken = false;
  if (marker_part_ && marker_part_->open()) {
    marker_part_->Offer(line.text(), line.long_line());
  }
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
      block_ended_ = block_.has_value();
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
    block_ended_ = true;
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
  block_ended_ = false;
  passed_over_ = false;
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

NamingTracker::Event NamingTracker::DecideNow(const LookAhead& ahead) {
  state_ = State::kTest;
  holding_ = false;
  // Only a marker's classic naming waits without a part header: it has
  // failed.
  if (!block_) return Event::kBad;
  classic_failed_ = true;
  ReadOn(*block_, ahead);
  return Decide();
}

std::optional<PartHeader> NamingTracker::MarkerPart(const LookAhead& ahead) {
  if (!marker_part_) return std::nullopt;
  ReadOn(*marker_part_, ahead);
  return marker_part_->Read();
}

}  // namespace dos::mime
