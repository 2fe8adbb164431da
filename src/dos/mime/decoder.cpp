// The decoding walk: one pass over the input's lines that replays the
// message scan's recognition (attachment_markers.h) and follows the MIME
// structure far enough to find, for each attachment the scan names, the
// body to decode.
//
// Which parts are decoded is the scan's decision, never ours: a part is
// written exactly when the scan's rules name it, under the short name they
// give. For each such naming the part is the one whose header block holds
// the named line. A header block runs to the first empty line (or a
// boundary line); its fields may come in any order and continue on lines
// that begin with a blank or tab. A body runs to the next boundary line of
// any enclosing multipart ("--" boundary, or "--" boundary "--", trailing
// blanks and tabs allowed); boundaries come from the boundary= parameters
// of multipart Content-Type fields seen so far, nested ones stacked (at
// most 32). A message/rfc822 part's body is read as a message's header.
//
// Its leniencies toward broken mail and toward the scan's fragment (the
// message from its first named attachment on, with no top-level headers)
// are listed once, in docs/leniencies.md.
#include "dos/mime/decoder.h"

#include <optional>
#include <utility>

#include "dos/mime/attachment_markers.h"
#include "dos/mime/body_writer.h"
#include "dos/mime/line_source.h"
#include "dos/mime/mime_fields.h"
#include "dos/part_header.h"

namespace dos::mime {

namespace {

constexpr std::size_t kMaxBoundaries = 32;

struct BoundaryLine {
  std::optional<std::size_t> level;  // a known boundary, or...
  std::string learned;               // ...one met in a fragment
  bool closing = false;
};

class PartWalker {
 public:
  PartWalker(DecodeTarget& target, Console& console)
      : target_(target), console_(console) {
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

  void HeaderLine(LineSource& lines, Event event);
  void BodyLine(LineSource& lines, Event event);
  void ResolveHeld(Event event);
  void FieldLine(std::string_view head);
  void EndHeader();
  void NameBlock();
  void StartWriter();
  void FeedBody(LineSource& lines);
  void FinishBody(bool at_end_of_input);
  void NewBlock(State state);
  std::optional<BoundaryLine> MatchBoundary(const LineSource& lines) const;
  void ApplyBoundary(const BoundaryLine& boundary, Event event);

  DecodeTarget& target_;
  Console& console_;
  NamingTracker tracker_;
  LineText text_;
  bool fragment_ = false;
  State state_ = State::kHeader;
  HeaderBlock block_;
  std::vector<std::string> boundaries_;
  std::unique_ptr<BodyWriter> writer_;
  std::optional<HeldLine> held_;
};

void PartWalker::Run(LineSource& lines) {
  bool first = true;
  while (lines.Next()) {
    text_.Reset(lines.head(), lines.colon());
    Event event = tracker_.Step(text_);
    if (first) {
      first = false;
      const std::optional<std::string> value = NameParameterValue(text_.lower());
      fragment_ = value && !value->empty() && lines.end() == LineEnd::kCrLf;
      if (fragment_ && event == Event::kNone) {
        event = tracker_.NameWithoutMarker(*value);
      }
    }
    if (held_) ResolveHeld(event);
    if (state_ == State::kHeader) {
      HeaderLine(lines, event);
    } else {
      BodyLine(lines, event);
    }
  }
  if (held_) ResolveHeld(Event::kNone);
  if (state_ == State::kHeader) EndHeader();
  FinishBody(/*at_end_of_input=*/true);
}

void PartWalker::HeaderLine(LineSource& lines, Event event) {
  const std::string_view head = lines.head();
  if (head.empty()) {
    EndHeader();
    return;
  }
  if (const std::optional<BoundaryLine> boundary = MatchBoundary(lines)) {
    EndHeader();
    FinishBody(false);
    ApplyBoundary(*boundary, event);
    return;
  }
  FieldLine(head);
  if (event == Event::kGood) NameBlock();
}

void PartWalker::BodyLine(LineSource& lines, Event event) {
  if (const std::optional<BoundaryLine> boundary = MatchBoundary(lines)) {
    FinishBody(false);
    ApplyBoundary(*boundary, event);
    return;
  }
  if (event == Event::kGood) {
    FinishBody(false);
    NewBlock(State::kHeader);
    HeaderLine(lines, event);
    return;
  }
  if (event == Event::kPending && !lines.long_line()) {
    held_ = HeldLine{std::string(lines.head()), lines.end()};
    return;
  }
  FeedBody(lines);
}

void PartWalker::ResolveHeld(Event event) {
  HeldLine held = std::move(*held_);
  held_.reset();
  if (event == Event::kGood) {
    // The held marker line and this name line head a new part.
    FinishBody(false);
    NewBlock(State::kHeader);
    FieldLine(held.text);
    return;
  }
  if (writer_) {
    writer_->BeginLine(held.text);
    writer_->EndLine(held.end);
  }
}

void PartWalker::FieldLine(std::string_view head) { block_.AddLine(head); }

void PartWalker::EndHeader() {
  block_.EndField();
  state_ = State::kBody;
  if (block_.name) {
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
      EncodingNamed(block_.transfer_encoding.value_or("")) != Encoding::kBase64 &&
      EncodingNamed(block_.transfer_encoding.value_or("")) !=
          Encoding::kQuotedPrintable) {
    NewBlock(State::kHeader);  // the forwarded message's own header
  }
}

void PartWalker::NameBlock() {
  if (block_.name) {
    StartWriter();
    FinishBody(false);
  }
  block_.name = tracker_.name();
}

void PartWalker::StartWriter() {
  const std::string file_name = block_.name->FileName();
  const Encoding encoding = EncodingNamed(block_.transfer_encoding.value_or(""));
  if (encoding == Encoding::kUnknown) {
    target_.Remove(file_name);
    console_.ErrorLine("Unknown transfer encoding, not decoded: " + file_name);
    return;
  }
  const bool sniff = fragment_ && block_.at_input_start &&
                     !block_.transfer_encoding.has_value();
  writer_ = std::make_unique<BodyWriter>(encoding, target_.Create(file_name),
                                         sniff);
}

void PartWalker::FeedBody(LineSource& lines) {
  if (!writer_) return;  // not an attachment: the rest of the line is skipped
  writer_->BeginLine(lines.head());
  lines.Rest([this](std::string_view piece) { writer_->More(piece); });
  writer_->EndLine(lines.end());
}

void PartWalker::FinishBody(bool at_end_of_input) {
  if (!writer_) return;
  std::unique_ptr<BodyWriter> writer = std::move(writer_);
  writer->Finish(at_end_of_input);
}

void PartWalker::NewBlock(State state) {
  block_ = HeaderBlock();
  state_ = state;
}

std::optional<BoundaryLine> PartWalker::MatchBoundary(
    const LineSource& lines) const {
  const std::string_view head = lines.head();
  if (lines.long_line() || head.size() < 3 || head[0] != '-' || head[1] != '-') {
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
    NameBlock();
  }
}

}  // namespace

void DecodeAttachments(ReadStream& input, DecodeTarget& target,
                       Console& console) {
  LineSource lines(input);
  PartWalker walker(target, console);
  walker.Run(lines);
}

}  // namespace dos::mime
