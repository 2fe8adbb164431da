// The message scan and attachment naming: every message named in the
// message list is read line by line, its attachment headers are found and
// named, each named attachment becomes an entry of the AttachmentTable, and
// the decoder turns the message's attachments into files in WorkPath.
// Messages without an attachment marker leave WorkPath; the others stay,
// converted back to line-feed ends, for the rebuild.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "context/run_context.h"
#include "dos/mime/naming_steps.h"
#include "dos/run_files.h"
#include "dos/short_name.h"
#include "scan/attachment_table.h"
#include "scan/message_lines.h"

namespace scan {

// What the last attachment naming came to: kGood when it appended an entry,
// kBad when it could not name the attachment; kNone between namings.
enum class NamingOutcome { kNone, kGood, kBad };

// The scan's run-wide values (named as the run log and docs name them).
struct ScanState {
  std::int64_t AttachmentsInMessage = 0;
  std::int64_t LineNumber = 0;
  std::int64_t FirstAttachmentLine = 0;
  NamingOutcome NamingStatus = NamingOutcome::kNone;
  // From the first named attachment of the first four markers on, the
  // message's lines go to the decoder input.
  bool AttachmentSeen = false;
  // CurrentLine holds a line's first dos::kLineHead bytes (64 KiB)
  // at most, LowerLine their lower-cased copy: markers and names are looked
  // for there, as the decoder looks for them, and no line of mail is ever
  // held whole, so memory stays flat for any line length. The rest of a
  // longer line is passed on to the decoder input in pieces, or skipped.
  std::string CurrentLine;
  std::string LowerLine;
  // Whether the line in CurrentLine has been read to its end (its rest
  // passed on or skipped).
  bool LineEnded = true;
  // A line held a line feed: the message was not converted for reading.
  bool LineFeedSeen = false;
  // What the current message's lines cost the rebuild to hold: their bytes
  // and kLineCost each, counted as far as they have been read; at the start
  // of the current scan line; and before the message's first named
  // attachment (its text part, which the rebuild holds whole).
  std::uint64_t MessageBytes = 0;
  std::uint64_t LineStartBytes = 0;
  std::uint64_t TextPartBytes = 0;
  // The current message's lines, with the look-ahead naming reads through.
  MessageLines lines{dos::run_files::kScannedMessageChannel,
                     /*keeps_run=*/false};
  // The naming steps the decoder takes too: every line read from the
  // message is stepped through it, in order (it also gives the short names,
  // unique in the message, and tells the message's own header and whether
  // it declares MIME).
  dos::mime::NamingTracker naming;
  dos::mime::LineText text;
  // What stepping the line in CurrentLine gave: its own event, and the
  // outcome for a part header it ended.
  dos::mime::NamingTracker::Event line_event =
      dos::mime::NamingTracker::Event::kNone;
  dos::mime::NamingTracker::Event block_event =
      dos::mime::NamingTracker::Event::kNone;
  // Whether the last good naming came from the part's header block rather
  // than the classic rule.
  bool NamedFromHeader = false;
  // The reader's code page, in which names the header reading decodes are
  // written.
  dos::CodePage code_page = dos::CodePage::kCp437;
};

// What the rebuild may hold of one message's text part (its lines before the
// first attachment, TextBuffer): a message with more is left in the spool,
// so that a run's memory stays flat whatever the mail. A line costs its
// bytes and kLineCost for being held.
inline constexpr std::uint64_t kTextPartBudget = 8 << 20;
inline constexpr std::uint64_t kLineCost = 48;

// Reads the next line of the open message (through `state.lines`, which may
// hold it read ahead) into CurrentLine and LowerLine (its head), after
// reading what is left of the line before to its end. Throws 62 when nothing
// is left.
void ReadMessageLine(context::RunContext& context, ScanState& state);

// Reads the line in CurrentLine to its end: with `to_decoder`, the whole
// line goes to the decoder input ("mime.txt"), head and rest, then CR LF;
// otherwise the rest is skipped. Nothing when the line has ended already.
void EndMessageLine(context::RunContext& context, ScanState& state,
                    bool to_decoder);

// Reads the message list "zfiles.txt" and scans every message it names.
// A listed message whose data file is not found (53) is logged and skipped;
// it still counts in MessageCount. Every other failure throws dos::DosError
// for the error trap (53 for a missing zfiles.txt, 61/57 on writing, ...).
void ScanMessages(context::RunContext& context,
                  const config::Settings& settings, ScanState& state,
                  AttachmentTable& table);

// Called by the scan when the line it read last (CurrentLine, stepped
// through `state.naming`) holds a marker; the message file is open on the
// message channel and its lines are read through `state.lines`. Sets
// NamingStatus kGood (one entry appended) or kBad.
// Reads up to two further lines into CurrentLine and LowerLine, never past
// the message's end; where they hold no name, the part's header block (the
// header lines before the marker line, it, and those after it, read ahead
// without taking them from the scan) names a part that carries a file.
// After kGood, LowerLine holds the name with its blanks made "_". The
// text/plain marker makes the entry "-text-" unless its part is encoded or
// the header reading gives a name the rebuild cannot find. Throws
// dos::DosError only for a failing read or log write.
void NameAttachment(context::RunContext& context, ScanState& state,
                    AttachmentTable& table);

// At a line that begins a Content-Type field no marker matched (CurrentLine,
// whose step began reading its part's header): when the part's header
// block says it carries a file, names it as an attachment (the same log
// lines as a naming, AttachmentsInMessage counted) and returns true;
// otherwise logs nothing and returns false. Such a naming does not start
// the lines for mime.txt (AttachmentSeen).
bool NamePartAtContentType(context::RunContext& context, ScanState& state,
                           AttachmentTable& table);

}  // namespace scan
