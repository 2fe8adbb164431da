// The decoding walk: one pass over the input's lines that replays the
// message scan's recognition (naming_steps.h) and follows the MIME
// structure far enough to find, for each attachment the scan names, the
// body to decode.
//
// Which parts are decoded is the scan's decision, never ours: a part is
// written exactly when the scan's rules name it, under the short name they
// give. For each such naming the part is the one whose header block holds
// the named line (or the line where the scan read the part's header block). A
// header block runs to the first empty line (or a boundary line); its fields
// may come in any order and continue on lines that begin with a blank or tab. A
// body runs to the next boundary line of any enclosing multipart ("--"
// boundary, or "--" boundary "--", trailing blanks and tabs allowed);
// boundaries come from the boundary= parameters of multipart Content-Type
// fields seen so far, nested ones stacked (at most 32). A message/rfc822 part's
// body is read as a message's header; a named one is also copied whole into its
// own file (a forwarded message), to the boundary that ends it.
//
// Its leniencies toward broken mail and toward the scan's fragment (the
// message from its first named attachment on, with no top-level headers)
// are listed once, in docs/leniencies.md.
#include "dos/mime/decoder.h"

#include <optional>
#include <span>
#include <utility>

#include "dos/mime/body_writer.h"
#include "dos/mime/line_source.h"
#include "dos/mime/mime_fields.h"
#include "dos/mime/naming_steps.h"
#include "dos/part_header.h"

namespace dos::mime {

namespace {

constexpr std::size_t kMaxBoundaries = 32;
// Forwarded messages copied at once, one inside another: each copy holds
// every line of the ones inside it.
constexpr std::size_t kMaxForwards = 4;

struct BoundaryLine {
  std::optional<std::size_t> level;  // a known boundary, or...
  std::string learned;               // ...one met in a fragment
  bool closing = false;
};

class PartWalker {
 public:
  PartWalker(DecodeTarget& target, Console& console, CodePage page,
             DecoderInput form)
      : target_(target),
        console_(console),
        tracker_(page),
        data_file_(form == DecoderInput::kDataFile) {
    block_.at_input_start = true;
  }

  void Run(LineSource& lines);

 private:
  enum class State { kHeader, kBody };
  using Event = NamingTracker::Event;

  struct HeldLine {
    std::string text;
    LineEnd end;
  };

  // A named forwarded message being copied: its writer, and the number of
  // boundaries that enclosed it (a boundary below that number ends it).
  struct Forward {
    std::unique_ptr<BodyWriter> writer;
    std::size_t level;
  };

  // Whether the plain lines that follow may be taken at once (see Run).
  bool TakesPlainLines() const;
  // After a line (or plain lines) of a data file: the empty line the scan
  // read after a CR LF, for the naming steps.
  void StepEmptyLineAfterCrLf(LineSource& lines);
  void Line(LineSource& lines, Event event, Event block_event);
  void HeaderLine(LineSource& lines, Event event,
                  const std::optional<BoundaryLine>& boundary);
  void BodyLine(LineSource& lines, Event event,
                const std::optional<BoundaryLine>& boundary);
  void ResolveHeld(bool named);
  void FieldLine(std::string_view head);
  void EndHeader();
  void NameBlock(const ShortName& name);
  void NameReadBlock();
  void StartWriter();
  void StartForward();
  void FeedBody(LineSource& lines);
  void FeedForwards(LineSource& lines);
  void FinishBody(bool at_end_of_input);
  void EndForwards(const std::optional<BoundaryLine>& boundary,
                   bool at_end_of_input);
  void NewBlock(State state);
  std::optional<BoundaryLine> MatchBoundary(const LineSource& lines) const;
  void ApplyBoundary(const BoundaryLine& boundary, Event event);

  DecodeTarget& target_;
  Console& console_;
  NamingTracker tracker_;
  LineText text_;
  const bool data_file_;
  bool fragment_ = false;
  State state_ = State::kHeader;
  HeaderBlock block_;
  std::vector<std::string> boundaries_;
  std::unique_ptr<BodyWriter> writer_;
  std::vector<Forward> forwards_;
  bool line_fed_ = false;  // the forwards have the current line
  // The forwards begun before the current line: one begun at it (at the
  // empty line that ends its header) starts with the next line.
  std::size_t fed_forwards_ = 0;
  // Lines of a body that may begin a part: the tracker is still reading
  // the header they would begin.
  std::vector<HeldLine> held_;
};

void PartWalker::Run(LineSource& lines) {
  bool first = true;
  for (;;) {
    if (!first && TakesPlainLines()) {
      const LineSource::PlainLines plain = lines.TakePlainLines();
      if (plain.count > 0) {
        tracker_.StepPlainLines(plain.count);
        if (writer_) writer_->TakeLines(plain.bytes);
        StepEmptyLineAfterCrLf(lines);
        continue;
      }
    }
    if (!lines.Next()) break;
    text_.Reset(lines.head(), lines.colon(), lines.long_line());
    Event event = tracker_.Step(text_);
    if (first) {
      first = false;
      const std::optional<std::string> value = NameParameterValue(text_.text());
      fragment_ = !data_file_ && value && !value->empty() &&
                  lines.end() == LineEnd::kCrLf;
      if (fragment_) {
        // The scan wrote mime.txt by the classic rules alone: the part
        // headers it read whole are left to the run over the data file.
        tracker_.StopReadingHeaders();
        if (event == Event::kNone) event = tracker_.NameWithoutMarker(*value);
      }
    }
    Line(lines, event, tracker_.block_event());
    StepEmptyLineAfterCrLf(lines);
  }
  const Event block_event = tracker_.Finish();
  if (!held_.empty()) ResolveHeld(block_event == Event::kGood);
  if (block_event == Event::kGood) NameReadBlock();
  if (state_ == State::kHeader) EndHeader();
  FinishBody(/*at_end_of_input=*/true);
  EndForwards(std::nullopt, /*at_end_of_input=*/true);
}

bool PartWalker::TakesPlainLines() const {
  // In a body after the message's own header, with nothing held back or
  // read ahead and no forwarded message copied line by line, a plain line
  // only goes to the body's decoding (or nowhere): Line would do no more
  // with it.
  return state_ == State::kBody && held_.empty() && forwards_.empty() &&
         tracker_.takes_plain_lines() && (!writer_ || writer_->TakesLines());
}

void PartWalker::StepEmptyLineAfterCrLf(LineSource& lines) {
  if (!data_file_) return;
  lines.SkipRest();
  if (lines.end() != LineEnd::kCrLf) return;
  // A CR LF here was CR CR LF when the scan read the message: a line, then
  // an empty line (a CR ends a line there), which may end a part header
  // before its name. The naming steps take that empty line too, so they
  // name what the scan named; the walk through the parts goes on as the
  // input has them. Among plain lines (StepPlainLines) such an empty line
  // would change nothing.
  text_.Reset("", /*colon=*/false);
  tracker_.Step(text_);
  if (!held_.empty() && tracker_.block_ended()) {
    ResolveHeld(tracker_.block_event() == Event::kGood);
  }
  if (tracker_.block_event() == Event::kGood) NameReadBlock();
}

void PartWalker::Line(LineSource& lines, Event event, Event block_event) {
  line_fed_ = false;
  const std::optional<BoundaryLine> boundary = MatchBoundary(lines);
  EndForwards(boundary, /*at_end_of_input=*/false);
  fed_forwards_ = forwards_.size();
  // A header the tracker read ahead in is decided: its held lines begin
  // the named part, or go back to the body they stood in. This line may
  // begin the next such header; it is held for that one, below.
  if (!held_.empty() && tracker_.block_ended()) {
    ResolveHeld(block_event == Event::kGood || tracker_.named_marker_before());
  }
  if (block_event == Event::kGood) NameReadBlock();
  if (state_ == State::kHeader) {
    HeaderLine(lines, event, boundary);
  } else {
    BodyLine(lines, event, boundary);
  }
  if (!line_fed_) FeedForwards(lines);
}

void PartWalker::HeaderLine(LineSource& lines, Event event,
                            const std::optional<BoundaryLine>& boundary) {
  const std::string_view head = lines.head();
  if (head.empty()) {
    EndHeader();
    return;
  }
  if (boundary) {
    EndHeader();
    FinishBody(false);
    ApplyBoundary(*boundary, event);
    return;
  }
  FieldLine(head);
  if (event == Event::kGood) NameBlock(tracker_.name());
}

void PartWalker::BodyLine(LineSource& lines, Event event,
                          const std::optional<BoundaryLine>& boundary) {
  if (boundary) {
    FinishBody(false);
    ApplyBoundary(*boundary, event);
    return;
  }
  if (event == Event::kGood) {
    FinishBody(false);
    NewBlock(State::kHeader);
    HeaderLine(lines, event, boundary);
    return;
  }
  if (tracker_.holding() && !lines.long_line()) {
    held_.push_back(HeldLine{std::string(lines.head()), lines.end()});
    return;
  }
  FeedBody(lines);
}

void PartWalker::ResolveHeld(bool named) {
  std::vector<HeldLine> held = std::move(held_);
  held_.clear();
  if (named) {
    // The held lines head a new part.
    FinishBody(false);
    NewBlock(State::kHeader);
    for (const HeldLine& line : held) FieldLine(line.text);
    return;
  }
  if (writer_) {
    for (const HeldLine& line : held) {
      writer_->BeginLine(line.text);
      writer_->EndLine(line.end);
    }
  }
}

void PartWalker::FieldLine(std::string_view head) { block_.AddLine(head); }

void PartWalker::NameReadBlock() {
  // Its lines were held back when it stood in a body; here it heads a part.
  if (state_ == State::kBody) NewBlock(State::kHeader);
  NameBlock(tracker_.block_name());
}

void PartWalker::EndHeader() {
  block_.EndField();
  state_ = State::kBody;
  if (block_.name) {
    const Encoding encoding =
        EncodingNamed(block_.transfer_encoding.value_or(""));
    if (block_.content_type == "message/rfc822" &&
        (encoding == Encoding::kText || encoding == Encoding::kBinary)) {
      StartForward();
      NewBlock(State::kHeader);  // the forwarded message's own header
      return;
    }
    StartWriter();
    return;
  }
  if (block_.content_type.starts_with("multipart/")) {
    if (!block_.boundary.empty() && boundaries_.size() < kMaxBoundaries) {
      boundaries_.push_back(block_.boundary);
    }
    return;
  }
  if (block_.content_type == "message/rfc822" &&
      EncodingNamed(block_.transfer_encoding.value_or("")) !=
          Encoding::kBase64 &&
      EncodingNamed(block_.transfer_encoding.value_or("")) !=
          Encoding::kQuotedPrintable) {
    NewBlock(State::kHeader);  // the forwarded message's own header
  }
}

void PartWalker::NameBlock(const ShortName& name) {
  if (block_.name) {
    StartWriter();
    FinishBody(false);
  }
  block_.name = name;
}

void PartWalker::StartWriter() {
  const std::string file_name = block_.name->FileName();
  Encoding encoding = EncodingNamed(block_.transfer_encoding.value_or(""));
  if (encoding == Encoding::kUnknown) {
    // Nothing is left only in the backup: the reader gets the body as it
    // stands, its lines, under its name.
    console_.CommandMessage(
        "Unknown transfer encoding, the body is written as it stands: " +
        file_name);
    target_.NotDecoded(file_name);
    encoding = Encoding::kLines;
  }
  const bool sniff = fragment_ && block_.at_input_start &&
                     !block_.transfer_encoding.has_value();
  std::unique_ptr<WriteStream> file = target_.Create(file_name);
  // A target that takes the name without the bytes gets none: the body is
  // walked, not decoded.
  if (!file) return;
  writer_ = std::make_unique<BodyWriter>(encoding, std::move(file), sniff);
}

void PartWalker::StartForward() {
  const std::string file_name = block_.name->FileName();
  if (forwards_.size() >= kMaxForwards) {
    target_.Remove(file_name);
    console_.CommandMessage("Forwarded message nested too deep, not decoded: " +
                            file_name);
    return;
  }
  // A target that takes the name without the bytes gets none, but the
  // forward is followed all the same: its level ends it, and it counts
  // toward the nesting.
  std::unique_ptr<WriteStream> file = target_.Create(file_name);
  forwards_.push_back(
      Forward{file ? std::make_unique<BodyWriter>(Encoding::kLines,
                                                  std::move(file), false)
                   : nullptr,
              boundaries_.size()});
}

void PartWalker::FeedBody(LineSource& lines) {
  if (!writer_) return;  // not an attachment: the rest of the line is skipped
  line_fed_ = true;
  const std::span<Forward> forwards(forwards_.data(), fed_forwards_);
  writer_->BeginLine(lines.head());
  for (Forward& forward : forwards) {
    if (forward.writer) forward.writer->BeginLine(lines.head());
  }
  lines.Rest([this, forwards](std::string_view piece) {
    writer_->More(piece);
    for (Forward& forward : forwards) {
      if (forward.writer) forward.writer->More(piece);
    }
  });
  writer_->EndLine(lines.end());
  for (Forward& forward : forwards) {
    if (forward.writer) forward.writer->EndLine(lines.end());
  }
}

void PartWalker::FeedForwards(LineSource& lines) {
  if (fed_forwards_ == 0) return;
  line_fed_ = true;
  const std::span<Forward> forwards(forwards_.data(), fed_forwards_);
  for (Forward& forward : forwards) {
    if (forward.writer) forward.writer->BeginLine(lines.head());
  }
  lines.Rest([forwards](std::string_view piece) {
    for (Forward& forward : forwards) {
      if (forward.writer) forward.writer->More(piece);
    }
  });
  for (Forward& forward : forwards) {
    if (forward.writer) forward.writer->EndLine(lines.end());
  }
}

void PartWalker::FinishBody(bool at_end_of_input) {
  if (!writer_) return;
  std::unique_ptr<BodyWriter> writer = std::move(writer_);
  writer->Finish(at_end_of_input);
}

void PartWalker::EndForwards(const std::optional<BoundaryLine>& boundary,
                             bool at_end_of_input) {
  // A boundary of a multipart that enclosed a forwarded message ends it
  // (the line break before the boundary belongs to the boundary).
  while (!forwards_.empty() &&
         (at_end_of_input || (boundary && boundary->level &&
                              *boundary->level < forwards_.back().level))) {
    std::unique_ptr<BodyWriter> writer = std::move(forwards_.back().writer);
    forwards_.pop_back();
    if (writer) writer->Finish(at_end_of_input);
  }
}

void PartWalker::NewBlock(State state) {
  block_ = HeaderBlock();
  state_ = state;
}

std::optional<BoundaryLine> PartWalker::MatchBoundary(
    const LineSource& lines) const {
  const std::string_view head = lines.head();
  if (lines.long_line() || head.size() < 3 || head[0] != '-' ||
      head[1] != '-') {
    return std::nullopt;
  }
  std::string_view rest = head.substr(2);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
    rest.remove_suffix(1);
  }
  for (std::size_t i = boundaries_.size(); i-- > 0;) {
    const std::string& boundary = boundaries_[i];
    if (!rest.starts_with(boundary)) continue;
    const std::string_view tail = rest.substr(boundary.size());
    if (tail.empty() || tail == "--") {
      return BoundaryLine{i, "", tail == "--"};
    }
  }
  if (!boundaries_.empty() || !fragment_ || rest.empty() ||
      rest.find_first_of(" \t") != std::string_view::npos) {
    return std::nullopt;
  }
  const bool closing = rest.size() > 2 && rest.ends_with("--");
  return BoundaryLine{
      std::nullopt,
      std::string(closing ? rest.substr(0, rest.size() - 2) : rest), closing};
}

void PartWalker::ApplyBoundary(const BoundaryLine& boundary, Event event) {
  if (boundary.level) {
    boundaries_.resize(*boundary.level + 1);
    if (boundary.closing) boundaries_.pop_back();
  } else if (!boundary.closing) {
    boundaries_.push_back(boundary.learned);
  }
  // After a closing boundary comes the enclosing multipart's epilogue.
  NewBlock(boundary.closing ? State::kBody : State::kHeader);
  if (event == Event::kGood) {
    state_ = State::kHeader;
    NameBlock(tracker_.name());
  }
}

}  // namespace

void DecodeAttachments(ReadStream& input, DecodeTarget& target,
                       Console& console, CodePage page, DecoderInput form) {
  LineSource lines(input);
  PartWalker walker(target, console, page, form);
  walker.Run(lines);
}

}  // namespace dos::mime
