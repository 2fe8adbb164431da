#include <cstdint>
#include <optional>
#include <string>

#include "dos/ascii_case.h"
#include "dos/part_header.h"
#include "dos/run_files.h"
#include "dos/short_name.h"
#include "scan/message_scan.h"

namespace scan {
namespace {

using dos::run_files::kScannedMessageChannel;

// Reads the next message line into CurrentLine and LowerLine. False when the
// message has no further line: a header on a message's last lines is then a
// naming that fails, not a read past the end that would stop every run.
bool ReadFurtherLine(context::RunContext& context, ScanState& state) {
  // The line before it is replaced, never passed on.
  EndMessageLine(context, state, /*to_decoder=*/false);
  if (context.channels.Eof(kScannedMessageChannel)) return false;
  ReadMessageLine(context, state);
  return true;
}

// The attachment name from LowerLine or from one of the next two lines; the
// marker line and the line after it are searched, a second further line is
// read but never searched. nullopt when no usable name was found.
std::optional<std::string> FindName(context::RunContext& context,
                                    ScanState& state) {
  for (int attempt = 1;; ++attempt) {
    std::optional<std::string> value = dos::NameParameterValue(state.LowerLine);
    if (value) {
      if (value->empty()) return std::nullopt;
      return value;
    }
    if (!ReadFurtherLine(context, state) || attempt == 2) return std::nullopt;
  }
}

}  // namespace

void NameAttachment(context::RunContext& context, ScanState& state,
                    AttachmentTable& table) {
  context.Log(" ");
  ++state.AttachmentsInMessage;
  context.Log(" Attachment #: " + context::Num(state.AttachmentsInMessage) +
              " found, need to determine file name and extension.");
  state.NamingStatus = NamingOutcome::kGood;

  std::optional<std::string> found = FindName(context, state);
  if (!found) {
    state.NamingStatus = NamingOutcome::kBad;
    return;
  }
  const std::string& name = *found;
  context.Log(" original file attachment name: " + context::Visible(name));
  state.LowerLine = name;
  for (char& c : state.LowerLine) {
    if (c == ' ') c = '_';
  }

  // The type follows the name as split; making the name unique afterwards
  // must not turn a .bat into a binary.
  const dos::ShortName split = dos::SplitShortName(name);
  const dos::ShortName short_name = state.names_in_message.Give(split);

  // Read before appending: the entry before this one, or the never-written
  // entry 0 for the table's first.
  const FixedField<8> previous_message = table.Entry(table.Count()).MsgName;

  AttachmentEntry& entry = table.Append();
  entry.MsgName = context.MessageName;
  entry.OrigName = name;
  entry.File = short_name.file;
  entry.Ext = short_name.ext;
  entry.Type = split.ext == "bat" ? "-text-" : "binary";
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

}  // namespace scan
