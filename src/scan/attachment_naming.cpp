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
// the end of a whole character.
constexpr std::size_t kOrigNameWidth = 50;

using Event = dos::mime::NamingTracker::Event;

// Reads the next message line into CurrentLine and LowerLine, stepped
// through the naming steps. False when the message has no further line: a
// header on a message's last lines is then a naming that fails, not a read
// past the end that would stop every run.
bool ReadFurtherLine(context::RunContext& context, ScanState& state) {
  // The line before it is replaced, never passed on.
  EndMessageLine(context, state, /*to_decoder=*/false);
  if (state.lines.AtEnd(context)) return false;
  ReadMessageLine(context, state);
  return true;
}

// The lines after the current one, as the naming steps look ahead: read
// ahead, left for the scan.
dos::mime::NamingTracker::LookAhead LinesAhead(context::RunContext& context,
                                               ScanState& state) {
  return
      [&context, &state](
          std::size_t n) -> std::optional<dos::mime::NamingTracker::AheadLine> {
        const MessageLines::Ahead* line = state.lines.Peek(context, n);
        if (line == nullptr) return std::nullopt;
        return dos::mime::NamingTracker::AheadLine{line->head, !line->whole};
      };
}

// Whether the named part is sent quoted-printable or base64: such a text
// attachment is delivered decoded, not as its encoded lines.
bool NamedPartEncoded(context::RunContext& context, ScanState& state) {
  const std::optional<dos::PartHeader> header =
      state.naming.MarkerPart(LinesAhead(context, state));
  if (!header) return false;
  const std::string& encoding = header->transfer_encoding();
  return encoding == "quoted-printable" || encoding == "base64";
}

// Logs the naming and appends its entry.
void SaveNaming(context::RunContext& context, ScanState& state,
                AttachmentTable& table, bool from_header,
                const std::string& type) {
  const FoundName& found = state.naming.found();
  const std::string& name = found.name;
  context.Log(" original file attachment name: " + context::Visible(name));
  state.LowerLine = name;
  for (char& c : state.LowerLine) {
    if (c == ' ') c = '_';
  }

  // The type is decided on the name as split; the naming steps made the
  // name unique afterwards, which must not turn a .bat into a binary.
  const dos::ShortName& short_name =
      from_header ? state.naming.block_name() : state.naming.name();

  // Read before appending: the entry before this one, or the never-written
  // entry 0 for the table's first.
  const FixedField<8> previous_message = table.Entry(table.Count()).MsgName;

  AttachmentEntry& entry = table.Append();
  entry.MsgName = context.MessageName;
  entry.OrigName =
      found.read ? dos::CutInCodePage(name, kOrigNameWidth, state.code_page)
                 : std::string_view(name);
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
                    AttachmentTable& table) {
  context.Log(" ");
  state.AttachmentsInMessage = state.naming.count();
  context.Log(" Attachment #: " + context::Num(state.AttachmentsInMessage) +
              " found, need to determine file name and extension.");
  state.NamingStatus = NamingOutcome::kGood;
  state.NamedFromHeader = false;
  const bool text_marker =
      state.naming.marker() == dos::mime::Marker::kTextPlain;

  // The classic rule reads its further lines; where they hold no name, the
  // part's header block decides, read on from the lines ahead.
  Event outcome = state.line_event;
  bool from_header = false;
  while (state.naming.reading_further() && ReadFurtherLine(context, state)) {
    if (state.block_event != Event::kNone) {
      outcome = state.block_event;
      from_header = true;
    } else if (state.line_event != Event::kNone) {
      outcome = state.line_event;
    }
  }
  if (outcome == Event::kPending) {
    outcome = state.naming.DecideNow(LinesAhead(context, state));
    from_header = true;
  }
  if (outcome != Event::kGood) {
    state.NamingStatus = NamingOutcome::kBad;
    return;
  }

  if (from_header) {
    SaveNaming(
        context, state, table, /*from_header=*/true,
        TypeFromHeader(state.naming.block_header(), state.naming.found()));
    state.NamedFromHeader = true;
    return;
  }
  // As the classic rule types it when it logs the naming: a .bat is text,
  // a text/plain part becomes text right after.
  // A name made for a value that decodes to nothing stands nowhere in the
  // message, where the text copy would look for it: its bytes are sent.
  const FoundName& found = state.naming.found();
  std::string type =
      dos::SplitShortName(found.name).ext == "bat" ? "-text-" : "binary";
  if (found.made) type = "binary";
  const bool may_be_text = type == "-text-" || (text_marker && !found.made);
  const bool encoded = may_be_text && NamedPartEncoded(context, state);
  if (encoded) type = "binary";
  SaveNaming(context, state, table, /*from_header=*/false, type);
  if (text_marker && !found.made && !encoded) {
    table.MutableEntry(table.Count()).Type = "-text-";
  }
}

bool NamePartAtContentType(context::RunContext& context, ScanState& state,
                           AttachmentTable& table) {
  if (state.naming.DecideNow(LinesAhead(context, state)) != Event::kGood) {
    return false;
  }
  context.Log(" ");
  state.AttachmentsInMessage = state.naming.count();
  context.Log(" Attachment #: " + context::Num(state.AttachmentsInMessage) +
              " found, need to determine file name and extension.");
  state.NamingStatus = NamingOutcome::kGood;
  SaveNaming(context, state, table, /*from_header=*/true,
             TypeFromHeader(state.naming.block_header(), state.naming.found()));
  return true;
}

}  // namespace scan
