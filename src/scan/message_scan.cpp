#include "scan/message_scan.h"

#include <string>
#include <string_view>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/mime/line_source.h"
#include "dos/run_files.h"

namespace scan {
namespace {

using context::InFolder;
using dos::run_files::kCodeListChannel;
using dos::run_files::kCodeListFile;
using dos::run_files::kDecoderInputChannel;
using dos::run_files::kDecoderInputFile;
using dos::run_files::kMessageListChannel;
using dos::run_files::kMessageListFile;
using dos::run_files::kScannedMessageChannel;

using Event = dos::mime::NamingTracker::Event;

// Acts on what the naming steps made of one line that the scan loop has
// just read. A marker is named (NameAttachment); at most one marker of a
// line can name (a name that replaces the line holds no blank, and every
// marker does). A line that begins a Content-Type field no marker matched
// may still name a part that carries a file. Returns false when the classic
// naming failed: the pass ends there and the line does not reach mime.txt.
// A naming from the header block ends the pass the same way, so mime.txt
// holds what the classic rules put there (the decoder reads it by those
// rules only), but for the lines of an external body's body, which the
// naming steps passed over untested: there, without the header that made
// them an external body's, their markers would name parts.
bool TestMarkers(context::RunContext& context, ScanState& state,
                 AttachmentTable& table) {
  if (state.naming.passed_over()) return false;
  if (state.line_event != Event::kNone) {
    const dos::mime::MarkerRule& marker =
        dos::mime::RuleOf(state.naming.marker());
    NameAttachment(context, state, table);
    if (state.NamingStatus == NamingOutcome::kBad) {
      context.Log(" Unable to determine file name or extension.");
      context.Log(" Missing file name on '" + std::string(marker.kind) +
                  "' attachment.");
      return false;
    }
    if (state.NamedFromHeader) return false;
    if (!marker.needs_earlier_marker) state.AttachmentSeen = true;
    return true;
  }
  if (state.naming.block_open()) NamePartAtContentType(context, state, table);
  return true;
}

// Notes a piece of a message line: its cost, and whether it holds a line
// feed.
void CountPiece(ScanState& state, std::string_view piece) {
  state.MessageBytes += piece.size();
  if (piece.find('\n') != std::string_view::npos) state.LineFeedSeen = true;
}

// Takes the plain lines that follow at once (most of an encoded body):
// what the loop below does for each of them, as none holds a colon (no
// marker test passes, no header line, no MIME declaration) or a line feed.
// False when the next line is not one of them, or still in the message's
// own header.
bool TakePlainLines(context::RunContext& context, ScanState& state) {
  // The message's own header ends at an empty line, which is plain too.
  if (!state.naming.takes_plain_lines()) return false;
  const dos::Channels::PlainLines plain = state.lines.TakePlainLines(
      context, state.AttachmentSeen ? kDecoderInputChannel : -1);
  if (plain.count == 0) return false;
  const std::uint64_t before_last =
      (plain.count - 1) * kLineCost + plain.bytes - plain.last.size();
  state.LineStartBytes = state.MessageBytes + before_last;
  state.MessageBytes += plain.count * kLineCost + plain.bytes;
  state.LineNumber += static_cast<std::int64_t>(plain.count);
  state.naming.StepPlainLines(plain.count);
  state.line_event = Event::kNone;
  state.block_event = Event::kNone;
  state.CurrentLine.assign(plain.last);
  dos::LowerAsciiCopy(state.CurrentLine, state.LowerLine);
  state.LineEnded = true;
  return true;
}

// Reads the open message line by line, naming its attachments
// and copying every line from the first named attachment on into mime.txt.
// Returns false when a line still holds a line feed: after unix2dos.com
// every line feed follows a carriage return, where a line ends, so the
// conversion did not happen (a full disk, a refused rename), and the
// message's lines cannot be told apart.
bool ScanLines(context::RunContext& context, ScanState& state,
               AttachmentTable& table) {
  while (true) {
    state.NamingStatus = NamingOutcome::kNone;
    if (TakePlainLines(context, state)) continue;
    if (state.lines.AtEnd(context)) return true;
    state.LineStartBytes = state.MessageBytes;
    ReadMessageLine(context, state);
    if (state.LineFeedSeen) return false;
    ++state.LineNumber;
    const bool named = TestMarkers(context, state, table);
    // CurrentLine may be a line that naming read in place of the marker's.
    EndMessageLine(context, state, named && state.AttachmentSeen);
    if (state.LineFeedSeen) return false;
  }
}

// One message of the list, from its line-end conversion to its removal or
// conversion back.
void ScanMessage(context::RunContext& context, const config::Settings& settings,
                 ScanState& state, AttachmentTable& table) {
  const std::string& work = settings.WorkPath;
  const std::string message = InFolder(work, context.MessageName + ".d");
  context.Command("unix2dos.com " + message);
  ++context.MessageCount;

  context.Log(" ");
  try {
    context.OpenInput(kScannedMessageChannel, message);
  } catch (const dos::DosError& error) {
    // A name cut in the list (a spool name longer than six characters)
    // names no file. One such message must not stop every run, so it is
    // skipped and the scan goes on.
    if (error.number() != dos::kFileNotFound) throw;
    context.Log(" Message file '" + message +
                "' is missing, so it is skipped.");
    return;
  }
  state.LineNumber = 0;
  state.naming = dos::mime::NamingTracker(state.code_page);
  state.NamingStatus = NamingOutcome::kNone;
  state.AttachmentSeen = false;
  state.LineEnded = true;
  state.LineFeedSeen = false;
  state.MessageBytes = 0;
  state.TextPartBytes = 0;
  state.lines.Clear();

  const std::string mime = InFolder(work, kDecoderInputFile);
  context.Log(
      " Open 'mime.txt' for file attachment, for decoding by UUDEVIEW.");
  context.OpenOutput(kDecoderInputChannel, mime);

  const int entries_before = table.Count();
  const std::int64_t first_line_before = state.FirstAttachmentLine;
  const bool converted = ScanLines(context, state, table);
  // Rebuilding it would give new messages without the message's text, or
  // hold more of it than a run may: the message stays in the spool as it
  // arrived.
  std::string skipped;
  if (!converted) {
    skipped = "could not be converted for reading";
  } else if (table.Count() > entries_before &&
             state.TextPartBytes > kTextPartBudget) {
    skipped = "has more text before its first attachment than a run holds (" +
              std::to_string(kTextPartBudget >> 20) + " MiB)";
  }
  if (!skipped.empty()) {
    table.Truncate(entries_before);
    state.FirstAttachmentLine = first_line_before;
    state.AttachmentsInMessage = 0;
    context.Close(kScannedMessageChannel);
    context.Close(kDecoderInputChannel);
    context.Command("del " + mime);
    const std::string del = "del " + InFolder(work, context.MessageName) + ".?";
    context.Log(" Message file '" + message + "' " + skipped +
                ", so it is skipped: " + del);
    context.Command(del);
    return;
  }

  if (state.AttachmentsInMessage >= 1) {
    context.channels.WriteLine(kCodeListChannel, context.MessageName);
  }
  context.Close(kScannedMessageChannel);
  context.Close(kDecoderInputChannel);

  // The decoder runs for every message, also on an empty mime.txt.
  context.Log(" ");
  context.LogAndRun("uudeview -i " + mime + " -p " + work);
  context.Command("del " + mime);

  if (state.AttachmentsInMessage < 1) {
    const std::string del = "del " + InFolder(work, context.MessageName) + ".?";
    context.Log(" no attachment, so: " + del);
    context.Command(del);
  } else {
    // A failed naming counts too: such a message stays for the rebuild.
    const std::string convert = "dos2unix.com " + message;
    context.Log(" Attachment, so convert for more processing. " + convert);
    context.Command(convert);
  }
}

}  // namespace

void ReadMessageLine(context::RunContext& context, ScanState& state) {
  EndMessageLine(context, state, /*to_decoder=*/false);
  const bool more = state.lines.NextHead(context, state.CurrentLine);
  state.LineEnded = !more;
  state.MessageBytes += kLineCost;
  CountPiece(state, state.CurrentLine);
  dos::LowerAsciiCopy(state.CurrentLine, state.LowerLine);
  state.text.Reset(state.CurrentLine,
                   state.CurrentLine.find(':') != std::string::npos,
                   !state.LineEnded);
  state.line_event = state.naming.Step(state.text);
  state.block_event = state.naming.block_event();
}

void EndMessageLine(context::RunContext& context, ScanState& state,
                    bool to_decoder) {
  if (to_decoder) {
    context.channels.Write(kDecoderInputChannel, state.CurrentLine);
  }
  if (!state.LineEnded) {
    state.lines.ReadRest(context, [&](std::string_view piece) {
      CountPiece(state, piece);
      if (to_decoder) context.channels.Write(kDecoderInputChannel, piece);
    });
    state.LineEnded = true;
  }
  if (to_decoder) context.channels.Write(kDecoderInputChannel, "\r\n");
}

void ScanMessages(context::RunContext& context,
                  const config::Settings& settings, ScanState& state,
                  AttachmentTable& table) {
  const std::string& work = settings.WorkPath;
  context.Screen(
      "There was mail, so starting to read message files in work directory "
      "looking for attachments.");
  context.Log(" ");
  context.Log(" Read message files in work directory looking for attachments.");
  const std::string list = InFolder(work, kMessageListFile);
  const std::string code = InFolder(work, kCodeListFile);
  context.OpenInput(kMessageListChannel, list);
  context.OpenOutput(kCodeListChannel, code);

  while (true) {
    state.AttachmentsInMessage = 0;
    if (context.channels.Eof(kMessageListChannel)) break;
    context.MessageName = context.channels.ReadItem(kMessageListChannel);
    ScanMessage(context, settings, state, table);
  }

  context.Close(kMessageListChannel);
  context.Close(kCodeListChannel);
  context.Screen(
      "Finished reading message files in work directory looking for "
      "attachments.");
  context.Log(" Delete temporary files. zfiles.txt and code.txt");
  context.Log(" ");
  context.Command("del " + list);
  context.Command("del " + code);
}

}  // namespace scan
