#include "scan/message_scan.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "dos/dos_error.h"

namespace scan {
namespace {

// Channels of the scan, as the run log shows them.
constexpr int kListChannel = 1;     // zfiles.txt, read
constexpr int kMessageChannel = 2;  // the message's data file, read
constexpr int kCodeChannel = 3;     // code.txt, written
constexpr int kMimeChannel = 4;     // mime.txt, written

struct Marker {
  std::string_view text;
  std::string_view failure_line;
  // Only a plain-text part after an earlier attachment header counts: the
  // first text/plain part of a message is its own text.
  bool needs_earlier_marker;
};

constexpr std::string_view kMarkerStart = "content-type: ";

constexpr std::array<Marker, 5> kMarkers = {{
    {"content-type: application/",
     " Missing file name on 'application' attachment.", false},
    {"content-type: image/", " Missing file name on 'image' attachment.",
     false},
    {"content-type: video/", " Missing file name on 'video' attachment.",
     false},
    {"content-type: audio/", " Missing file name on 'audio' attachment.",
     false},
    {"content-type: text/plain;", " Missing file name on 'text' attachment.",
     true},
}};

static_assert(std::all_of(kMarkers.begin(), kMarkers.end(),
                          [](const Marker& marker) {
                            return marker.text.starts_with(kMarkerStart);
                          }));

// Tests the markers against one line that the scan loop has just read. The
// markers are tested in order against LowerLine as the earlier ones left it
// (after a good naming it holds a file name, not the line). Returns false
// when a naming failed: the pass ends there and the line does not reach
// mime.txt.
bool TestMarkers(context::RunContext& context, ScanState& state,
                 AttachmentTable& table) {
  // Every marker begins so, and LowerLine changes only when one is found:
  // most lines (all of an encoded body's) are dismissed by looking for the
  // colon alone, instead of by five searches.
  if (state.LowerLine.find(':') == std::string::npos ||
      state.LowerLine.find(kMarkerStart) == std::string::npos) {
    return true;
  }
  for (const Marker& marker : kMarkers) {
    if (marker.needs_earlier_marker && state.AttachmentsInMessage <= 0) {
      continue;
    }
    if (state.LowerLine.find(marker.text) == std::string::npos) continue;
    NameAttachment(context, state, table);
    if (state.NamingStatus == "bad") {
      context.Log(" Unable to determine file name or extension.");
      context.Log(marker.failure_line);
      return false;
    }
    if (marker.needs_earlier_marker) {
      table.MutableEntry(table.Count()).Type = "-text-";
    } else {
      state.AttachmentSeen = "yes";
    }
  }
  return true;
}

// Reads the open message on channel 2 line by line, naming its attachments
// and copying every line from the first named attachment on into mime.txt.
// Returns false when a line still holds a line feed: after unix2dos.com
// every line feed follows a carriage return, where a line ends, so the
// conversion did not happen (a full disk, a refused rename), and the
// message's lines cannot be told apart.
bool ScanLines(context::RunContext& context, ScanState& state,
               AttachmentTable& table) {
  while (true) {
    state.NamingStatus = "none";
    if (context.channels.Eof(kMessageChannel)) return true;
    context.channels.ReadLine(kMessageChannel, state.CurrentLine);
    if (state.CurrentLine.find('\n') != std::string::npos) return false;
    LowerAscii(state.CurrentLine, state.LowerLine);
    state.LineNumber = CountUp(state.LineNumber);
    if (!TestMarkers(context, state, table)) continue;
    // CurrentLine may be a line that naming read in place of the marker's.
    if (state.AttachmentSeen == "yes") {
      context.channels.WriteLine(kMimeChannel, state.CurrentLine);
    }
  }
}

// One message of the list, from its line-end conversion to its removal or
// conversion back.
void ScanMessage(context::RunContext& context, const config::Settings& settings,
                 ScanState& state, AttachmentTable& table) {
  const std::string& work = settings.WorkPath;
  const std::string message = work + "\\" + context.MessageName + ".d";
  context.Command("unix2dos.com " + message);
  context.MessageCount = CountUp(context.MessageCount);

  context.Log(" ");
  context.Log("OPEN #2: " + message + " for input as #2");
  try {
    context.channels.OpenInput(kMessageChannel, message);
  } catch (const dos::DosError& error) {
    // A name cut in the list (a spool name longer than six characters)
    // names no file. One such message must not stop every run, so it is
    // skipped and the scan goes on.
    if (error.number() != dos::kFileNotFound) throw;
    context.Log(" Message file '" + message + "' is missing, so it is skipped.");
    return;
  }
  state.LineNumber = 0;
  state.NamingStatus = "none";
  state.AttachmentSeen = "no";
  state.names_in_message.Clear();

  context.Log(" Open 'mime.txt' for file attachment, for decoding by UUDEVIEW.");
  context.Log("OPEN #4: " + work + "\\mime.txt for output as #4");
  context.channels.OpenOutput(kMimeChannel, work + "\\mime.txt");

  const int entries_before = table.Count();
  const std::int16_t first_line_before = state.FirstAttachmentLine;
  if (!ScanLines(context, state, table)) {
    // Rebuilding it would give new messages without the message's text:
    // the message stays in the spool as it arrived, for a later run.
    table.Truncate(entries_before);
    state.FirstAttachmentLine = first_line_before;
    state.AttachmentsInMessage = 0;
    context.Log("CLOSE #2");
    context.channels.Close(kMessageChannel);
    context.Log("CLOSE #4");
    context.channels.Close(kMimeChannel);
    context.Command("del " + work + "\\mime.txt");
    const std::string del = "del " + work + "\\" + context.MessageName + ".?";
    context.Log(" Message file '" + message +
                "' could not be converted for reading, so it is skipped: " + del);
    context.Command(del);
    return;
  }

  if (state.AttachmentsInMessage >= 1) {
    context.channels.WriteLine(kCodeChannel, context.MessageName);
  }
  context.Log("CLOSE #2");
  context.channels.Close(kMessageChannel);
  context.Log("CLOSE #4");
  context.channels.Close(kMimeChannel);

  // The decoder runs for every message, also on an empty mime.txt.
  const std::string decode = "uudeview -i " + work + "\\mime.txt -p " + work;
  context.Log(" ");
  context.Log(decode);
  context.Command(decode);
  context.Command("del " + work + "\\mime.txt");

  if (state.AttachmentsInMessage < 1) {
    const std::string del = "del " + work + "\\" + context.MessageName + ".?";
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

std::string LowerAscii(std::string_view text) {
  std::string lower;
  LowerAscii(text, lower);
  return lower;
}

void LowerAscii(std::string_view text, std::string& lower) {
  lower.assign(text);
  // Without a branch, so the compiler works on many bytes at once: every
  // line of every message passes here.
  char* bytes = lower.data();
  const std::size_t n = lower.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool upper = static_cast<unsigned char>(c - 'A') < 26;
    bytes[i] = static_cast<char>(c + (upper ? 32 : 0));
  }
}

void ScanMessages(context::RunContext& context, const config::Settings& settings,
                  ScanState& state, AttachmentTable& table) {
  const std::string& work = settings.WorkPath;
  context.Screen(
      "There was mail, so starting to read message files in work directory "
      "looking for attachments.");
  context.Log(" ");
  context.Log(" Read message files in work directory looking for attachments.");
  context.Log("OPEN #1: " + work + "\\zfiles.txt for input as #1");
  context.channels.OpenInput(kListChannel, work + "\\zfiles.txt");
  context.Log("OPEN #3: " + work + "\\code.txt for output as #3");
  context.channels.OpenOutput(kCodeChannel, work + "\\code.txt");

  while (true) {
    state.AttachmentsInMessage = 0;
    if (context.channels.Eof(kListChannel)) break;
    context.MessageName = context.channels.ReadItem(kListChannel);
    ScanMessage(context, settings, state, table);
  }

  context.Log("CLOSE #1");
  context.channels.Close(kListChannel);
  context.Log("CLOSE #3");
  context.channels.Close(kCodeChannel);
  context.Screen(
      "Finished reading message files in work directory looking for "
      "attachments.");
  context.Log(" Delete temporary files. zfiles.txt and code.txt");
  context.Log(" ");
  context.Command("del " + work + "\\zfiles.txt");
  context.Command("del " + work + "\\code.txt");
}

}  // namespace scan
