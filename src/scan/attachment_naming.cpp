#include <cstdint>
#include <optional>
#include <string>

#include "dos/ascii_case.h"
#include "dos/charsets.h"
#include "dos/part_header.h"
#include "dos/short_name.h"
#include "scan/message_scan.h"

namespace scan {
namespace {

using dos::mime::FoundName;
using dos::mime::PartHeaderLines;

// The width of OrigName; a name the header reading gave is cut there at
// the end of a whole UTF-8 sequence.
constexpr std::size_t kOrigNameWidth = 50;

// A line longer than its head starts no header reading: the decoder, which
// sees only the head, could not read it alike.
bool MayStartPart(const ScanState& state) {
  return state.LineEnded && state.CurrentLine.size() <= dos::mime::kStartLimit;
}

// Reads the next message line into CurrentLine and LowerLine. False when the
// message has no further line: a header on a message's last lines is then a
// naming that fails, not a read past the end that would stop every run. A
// line read belongs to the named part's header when the header goes on.
bool ReadFurtherLine(context::RunContext& context, ScanState& state) {
  // The line before it is replaced, never passed on.
  EndMessageLine(context, state, /*to_decoder=*/false);
  if (state.lines.AtEnd(context)) return false;
  ReadMessageLine(context, state);
  if (state.named_part && state.named_part->open()) {
    state.named_part->Offer(state.CurrentLine, !state.LineEnded);
  }
  return true;
}

// The part's header block, read on to its end by looking ahead: the lines
// are left for the scan.
dos::PartHeader CompletePart(context::RunContext& context,
                             PartHeaderLines& part, ScanState& state) {
  for (std::size_t n = 0; part.open(); ++n) {
    const MessageLines::Ahead* line = state.lines.Peek(context, n);
    if (line == nullptr) {
      part.Close();
    } else {
      part.Offer(line->head, !line->whole);
    }
  }
  return part.Read();
}

// Whether the named part is sent quoted-printable or base64: such a text
// attachment is delivered decoded, not as its encoded lines.
bool NamedPartEncoded(context::RunContext& context, ScanState& state) {
  if (!state.named_part) return false;
  const std::string encoding =
      CompletePart(context, *state.named_part, state).transfer_encoding();
  return encoding == "quoted-printable" || encoding == "base64";
}

// The classic "name=" value, from LowerLine as the classic rule reads it,
// with its bytes as they stand in the line read when LowerLine is that
// line lower-cased (after a naming it holds a name instead).
std::optional<std::string> ValueAsWritten(const ScanState& state) {
  const std::optional<std::string> lower =
      dos::NameParameterValue(state.LowerLine);
  if (!lower || state.LowerLine != dos::LowerAsciiCopy(state.CurrentLine)) {
    return lower;
  }
  return dos::NameParameterValue(state.CurrentLine);
}

// The name from LowerLine or from one of the next two lines, as written;
// the marker line and the line after it are searched, a second further line
// is read but never searched. nullopt when no usable name was found.
std::optional<std::string> FindName(context::RunContext& context,
                                    ScanState& state) {
  for (int attempt = 1;; ++attempt) {
    std::optional<std::string> value = ValueAsWritten(state);
    if (value) {
      if (value->empty()) return std::nullopt;
      return value;
    }
    if (!ReadFurtherLine(context, state) || attempt == 2) return std::nullopt;
  }
}

// Logs the naming and appends its entry.
void SaveNaming(context::RunContext& context, ScanState& state,
                AttachmentTable& table, const FoundName& found,
                const std::string& type) {
  const std::string& name = found.name;
  context.Log(" original file attachment name: " + context::Visible(name));
  state.LowerLine = name;
  for (char& c : state.LowerLine) {
    if (c == ' ') c = '_';
  }

  // The type is decided on the name as split; making the name unique
  // afterwards must not turn a .bat into a binary.
  const dos::ShortName short_name =
      state.names_in_message.Give(dos::mime::ShortNameOf(found));

  // Read before appending: the entry before this one, or the never-written
  // entry 0 for the table's first.
  const FixedField<8> previous_message = table.Entry(table.Count()).MsgName;

  AttachmentEntry& entry = table.Append();
  entry.MsgName = context.MessageName;
  entry.OrigName =
      found.read ? dos::CutUtf8(name, kOrigNameWidth) : std::string_view(name);
  entry.File = short_name.file;
  entry.Ext = short_name.ext;
  entry.Type = type;
  entry.AttNo = state.AttachmentsInMessage;
  // The first entry of a message is told by its message name, not by AttNo:
  // AttNo counts failed namings too, and a message whose first header could
  // not be named must not take its text part's length from another message.
  if (entry.MsgName != previous_message) {
    state.TextPartBytes = state.LineStartBytes;
    state.FirstAttachmentLine = state.LineNumber - 1;
    entry.TextLines = state.LineNumber - 2;
  } else {
    entry.TextLines = state.FirstAttachmentLine;
  }

  context.Log(" We are saving message: " + context.MessageName +
              " Attachment: " + context::Visible(name) +
              " filetype: " + entry.Type.Full());
}

// The Type of a part named from its header block.
std::string TypeFromHeader(const dos::PartHeader& header,
                           const FoundName& found) {
  return dos::mime::CopiedAsText(header, found) ? "-text-" : "binary";
}

}  // namespace

void NameAttachment(context::RunContext& context, ScanState& state,
                    AttachmentTable& table, bool text_marker) {
  context.Log(" ");
  ++state.AttachmentsInMessage;
  context.Log(" Attachment #: " + context::Num(state.AttachmentsInMessage) +
              " found, need to determine file name and extension.");
  state.NamingStatus = NamingOutcome::kGood;

  dos::mime::HeaderRun& run = state.lines.run();
  const std::uint64_t run_id = run.id();
  const bool named_before = run.named();
  state.named_part.reset();
  if (MayStartPart(state)) {
    state.named_part.emplace(run, state.CurrentLine);
  }
  state.NamedFromHeader = false;

  if (std::optional<std::string> value = FindName(context, state)) {
    const FoundName found = dos::mime::ClassicName(*value);
    // As the classic rule types it when it logs the naming: a .bat is
    // text, a text/plain part becomes text right after.
    std::string type =
        dos::SplitShortName(found.name).ext == "bat" ? "-text-" : "binary";
    const bool may_be_text = type == "-text-" || text_marker;
    const bool encoded = may_be_text && NamedPartEncoded(context, state);
    if (encoded) type = "binary";
    SaveNaming(context, state, table, found, type);
    if (text_marker && !encoded) {
      table.MutableEntry(table.Count()).Type = "-text-";
    }
    run.MarkNamed(run_id);
    return;
  }

  // No name where the classic rule looks: the part's header block decides.
  if (state.named_part && !named_before && state.DeclaresMime) {
    const dos::PartHeader header =
        CompletePart(context, *state.named_part, state);
    if (std::optional<FoundName> found =
            dos::mime::FileOfPart(header, state.AttachmentsInMessage)) {
      SaveNaming(context, state, table, *found, TypeFromHeader(header, *found));
      run.MarkNamed(run_id);
      state.NamedFromHeader = true;
      return;
    }
  }
  state.NamingStatus = NamingOutcome::kBad;
}

bool NamePartAtContentType(context::RunContext& context, ScanState& state,
                           AttachmentTable& table) {
  dos::mime::HeaderRun& run = state.lines.run();
  if (run.named() || !MayStartPart(state) || !state.DeclaresMime) return false;
  PartHeaderLines part(run, state.CurrentLine);
  const dos::PartHeader header = CompletePart(context, part, state);
  const std::int64_t number = state.AttachmentsInMessage + 1;
  const std::optional<FoundName> found = dos::mime::FileOfPart(header, number);
  if (!found) return false;

  context.Log(" ");
  state.AttachmentsInMessage = number;
  context.Log(" Attachment #: " + context::Num(state.AttachmentsInMessage) +
              " found, need to determine file name and extension.");
  state.NamingStatus = NamingOutcome::kGood;
  state.named_part.reset();
  SaveNaming(context, state, table, *found, TypeFromHeader(header, *found));
  run.MarkNamed(run.id());
  return true;
}

}  // namespace scan
