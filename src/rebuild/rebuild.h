// The message rebuild: for every entry of the AttachmentTable, one new
// message (its text part without MIME headers, a footer naming the
// attachment, the attachment UU-encoded or as its own text lines) with a
// control file of its own under a new sequence-code name, delivered into the
// spool; the original pair goes to BackupPath and leaves the spool after its
// message's last entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "context/run_context.h"
#include "dos/charsets.h"
#include "dos/mime/text_part.h"
#include "rebuild/pending_removals.h"
#include "rebuild/run_journal.h"
#include "scan/attachment_table.h"

namespace rebuild {

// A place in the run's series of sequence codes (see sequence_codes.h).
struct SequencePosition {
  std::int16_t high = 0;
  std::int16_t low = 0;
};

// What an interrupted run left of a message that is still in the spool as
// it was then: the new messages of its entries that stand whole in the
// spool (by the entry's place in the message, 1 for the first), so that
// this run delivers only the others (repair.h), and the stamps of the
// message's files they were made from (its journal's "begin" line): they
// count only while the intake read the files so.
struct InheritedMessage {
  int entries = 0;
  std::map<int, std::string> delivered;
  FileStamp data, control;
};

// What the run's journal has planned (journal_plans.cpp): each with the
// number of flushes begun when its line was handed to the host.
struct JournalPlans {
  bool prepared = false;
  // The messages of the intake, all planned at once; nullopt before.
  std::optional<std::uint64_t> intake;
  // Messages planned since, by upper-case name.
  std::map<std::string, std::uint64_t> messages;
  // The new message names the plans allow, by their place in the series.
  std::map<int, std::uint64_t> codes;
  SequencePosition next;  // the codes foreseen so far end here
};

// The rebuild's run-wide values (named as the run log and docs name them).
struct RebuildState {
  // The reader's code page: decoded text and names are written in it.
  dos::CodePage code_page = dos::CodePage::kCp437;
  std::vector<std::string> TextBuffer;  // the text part, grows as needed
  // What the reader sees of the text part where it is more than one plain
  // body as it stands (dos/mime/text_part.h); read with the text part by
  // the message's first entry. nullopt: the classic text.
  std::optional<dos::mime::ReadableText> Readable;
  std::vector<std::string> ControlLines;  // the control file, grows as needed
  std::int16_t SeqHigh = 0;
  std::int16_t SeqLow = 0;
  std::string SequenceCode;
  std::string OldMessageName;
  std::string AttachmentBaseName;
  std::string AttachmentFileName;
  std::string NameMarker;
  std::string NextNameMarker;
  // The short names of the attachments the last decoder run wrote with
  // their body as it stands (a transfer encoding it does not know): each is
  // delivered after the note for a missing encoded attachment.
  std::vector<std::string> NotDecoded;

  // The codes of the current message's entries, found free in OriginalPath
  // at its first entry before anything of it is built; MultiFile takes them
  // in order.
  std::vector<SequencePosition> ReservedCodes;
  std::size_t NextReservedCode = 0;
  // MsgName (as stored, 8 characters) of the message whose entries are not
  // rebuilt (its control file is missing, or not enough codes are left);
  // empty when the current message is rebuilt. Such a message stays in
  // OriginalPath exactly as it arrived.
  std::string NotRebuiltMessage;
  // Set by Delivery when a new pair of the current message did not reach
  // OriginalPath whole; the old pair then stays there for a later run.
  bool NewPairMissing = false;
  // The new messages of the current message that reached OriginalPath
  // whole. When the message cannot be finished they leave it again, so the
  // later run that rebuilds the message does not deliver them twice.
  std::vector<std::string> DeliveredPairs;
  // The originals whose new messages and backup are made, waiting for the
  // disk to hold these before they leave the spool.
  PendingRemovals Removals;
  // The run's journal (run_journal.h), what it has planned, and what the
  // journals of interrupted runs left half done, by the message's name in
  // upper case.
  RunJournal Journal;
  JournalPlans Plans;
  std::map<std::string, InheritedMessage> Inherited;
  // The current message's entries that an interrupted run delivered (by
  // the entry's place in the message), and the entry number of its first
  // entry.
  std::map<int, std::string> DeliveredBefore;
  int FirstEntry = 0;
  // Every entry of the current message was delivered so: it is only backed
  // up and removed, not built. (A message half delivered is built whole, so
  // that each entry is what the interrupted run built, and only its other
  // entries are delivered.)
  bool FinishOnly = false;
  // The current message's files in the spool as its first change found
  // them (the journal's "begin" line): it leaves the spool only while they
  // are still so. Empty before its first change.
  std::vector<PendingRemovals::File> Originals;
  bool Begun = false;
  // The spool's files (by upper-case name) as they were right before the
  // intake copied them, which is what the run reads of each message: a
  // message comes to its first change only while its files are still so.
  // Taken by StampIntake (IntakeStamped), or, where the file system keeps
  // what the intake's own opening of each file learned (StampsAtCopy), by
  // StampIntakeCopies; a message's are taken once it begins. One sorted
  // array (IntakeStampsTaken sorts it), not a tree: a backlog of 20,000
  // messages holds 40,000 of them at once.
  struct IntakeStamp {
    std::string name;
    FileStamp stamp;
    bool taken = false;
  };
  std::vector<IntakeStamp> IntakeStamps;
  bool IntakeStamped = false;
  bool StampsAtCopy = false;
  // Set at the current message's first change when one of its files was
  // no longer as the intake found it (logged then): nothing of it is made.
  bool ChangedSinceRead = false;
};

// Right before the intake copies the spool: the stamps of the spool's
// files (state.IntakeStamps), unless the file system keeps those its copy
// learned when it opened each file (then StampIntakeCopies takes them).
// Never throws a DosError (a spool that cannot be listed is met again by
// the intake).
// The intake's stamp of the spool file `name` (upper case) not yet taken,
// or null.
RebuildState::IntakeStamp* FindIntakeStamp(RebuildState& state,
                                           const std::string& name);

void StampIntake(context::RunContext& context, const config::Settings& settings,
                 RebuildState& state);

// Right after the intake, where StampIntake left the stamps to it: each
// spool file's stamp as the intake's copy of it opened it. A file copied
// otherwise has none. Never throws a DosError.
void StampIntakeCopies(context::RunContext& context,
                       const config::Settings& settings, RebuildState& state);

// After the intake, before the scan: the journal's plan of every message
// the scan will read and of the first new message names, and the flush
// that puts them on the disk begins, so it runs while the scan does. Never
// throws a DosError (a journal that cannot be written leaves the messages
// in the spool).
void PlanIntake(context::RunContext& context, const config::Settings& settings,
                RebuildState& state);

// Before the message of entry context.CurrentEntry makes a change in the
// spool or the backup folder, and before it makes the new message `name`
// there (when not empty): whether the journal's plan for it is on the
// disk, waiting for a flush when it is not yet. Before its first change,
// its files' stamps are taken (state.Originals) and the journal's "begin"
// line is added, for the caller to hand to the host (RunJournal::WriteOut)
// before the change. False, with the failure recorded for `what`, when the
// plan cannot be on the disk: nothing may be made then. False too, with
// state.ChangedSinceRead set and its log line written, when a file of the
// message changed since the intake read it: what the run read of it may
// be cut short (a file still being written), so nothing may be made of it.
bool PlanOnDisk(context::RunContext& context, const config::Settings& settings,
                const scan::AttachmentTable& table, RebuildState& state,
                const std::string& name, const std::string& what);

// The folders whose flush must be done before CloseJournal may remove the
// journal (host paths): the spool and the backup folder; none when the
// journal has nothing to lose.
std::vector<std::string> FoldersToFlushBeforeClosing(
    context::RunContext& context, const config::Settings& settings,
    const RebuildState& state);

// At either exit, after the last removals and the flush of those folders
// (`flushed`: it was done): the journal goes when the run left nothing half
// done, else it stays for the next run. Never throws.
void CloseJournal(context::RunContext& context, RebuildState& state,
                  bool flushed);

// Thrown inside the rebuild when a command of the current entry failed on
// the host (the failure is logged already, RunContext::Command):
// ProcessAttachment then gives the message up for this run.
struct CommandFailed {};

// Throws CommandFailed when a command failed on the host.
inline void RequireCommand(bool command_completed) {
  if (!command_completed) throw CommandFailed{};
}

// Gives up the message of entry context.CurrentEntry for this run after a
// command for it failed: open channels are closed, what the entry made in
// WorkPath (temp.txt, its new control file) is removed, and the message is
// left as it arrived (NotRebuiltMessage), so its later entries skip and
// Delivery takes back what of it reached the spool. Throws the log's errors.
void GiveUpMessage(context::RunContext& context,
                   const config::Settings& settings,
                   const scan::AttachmentTable& table, RebuildState& state);

// Whether entry `number` (1 to table.Count()) is the first entry of its
// message: its MsgName differs from the entry before it.
bool IsFirstEntryOfMessage(const scan::AttachmentTable& table, int number);

// Whether entry `number` is the last entry of its message: its MsgName
// differs from the entry after it (the never-written entry after the last
// one in use differs from every entry).
bool IsLastEntryOfMessage(const scan::AttachmentTable& table, int number);

// Whether an interrupted run delivered entry `number`'s new message
// (state.DeliveredBefore, for the current message).
bool IsDeliveredBefore(const RebuildState& state, int number);

// Builds the new message of entry context.CurrentEntry into WorkPath
// ("temp.txt" and the new control file), the log lines in their order. The
// first entry of a message (IsFirstEntryOfMessage) first reserves the codes
// of all the message's entries; when too few are left, after its control
// file was found missing, or after a command for it failed on the host, the
// message's entries are not rebuilt and return at once for Delivery. Failures
// throw dos::DosError for the error trap: 53 with CurrentFile == MessageName is
// a missing control file, 53 with CurrentFile == AttachmentBaseName a missing
// encoded attachment (channel 2 then open for appending); anything else ends
// the run.
void ProcessAttachment(context::RunContext& context,
                       const config::Settings& settings,
                       scan::AttachmentTable& table, RebuildState& state);

// Delivers entry context.CurrentEntry: the new pair into OriginalPath, the
// old pair from OriginalPath into BackupPath (and, after the message's last
// entry, out of WorkPath and OriginalPath), the work files removed. The old
// pair leaves OriginalPath only when every new pair of its message reached
// OriginalPath and BackupPath holds the old pair byte for byte. An entry
// whose message is not rebuilt only has its work files removed. Runs after
// ProcessAttachment and after the error trap's two recoveries. Throws the
// log's errors, 76 for a missing folder, and the errors of reading the
// files it compares (70, 57).
void Delivery(context::RunContext& context, const config::Settings& settings,
              const scan::AttachmentTable& table, RebuildState& state);

// At the removal of message `message` (upper case), an original still the
// file the run read but written to since: its new messages of this run
// (`pairs`) leave the spool again, logged, each with the journal's "drop"
// line, after a "keep" line on the disk calls off its "remove". Throws the
// log's errors.
void WithdrawWrittenTo(context::RunContext& context,
                       const config::Settings& settings, RebuildState& state,
                       const std::string& message,
                       const std::vector<std::string>& pairs);

// Between entries: the originals whose replacements the disk now holds
// leave the spool. Never waits for the disk. Throws the log's errors.
void RemoveFlushedOriginals(context::RunContext& context, RebuildState& state);

// At either exit: waits until the disk holds what replaces every original
// that is to leave the spool, and removes them. Throws the log's errors.
void FinishRemovals(context::RunContext& context, RebuildState& state);

// At the error exit: the new messages of the message being rebuilt that
// reached OriginalPath leave it again (logged), since the message stays
// there and the next run rebuilds it whole. Throws the log's errors.
void WithdrawUnfinished(context::RunContext& context,
                        const config::Settings& settings,
                        const scan::AttachmentTable& table,
                        RebuildState& state);

// The error trap's branch for a missing control file (error 53 while
// CurrentFile equals MessageName): its screen and log lines; the message is
// then not rebuilt (its later entries skip, Delivery copies and deletes
// nothing of it outside WorkPath). The trap then calls Delivery. Throws
// only the log's errors.
void MissingControlFile(context::RunContext& context,
                        const config::Settings& settings,
                        scan::AttachmentTable& table, RebuildState& state);

// The error trap's branch for a missing encoded attachment (error 53 while
// CurrentFile equals AttachmentBaseName, "temp.txt" open for appending on
// channel 2): the screen and log lines, the note in "temp.txt", Status
// "error", the control file rewritten with NotifyAddress after line 5, and
// both files converted to line-feed ends. The trap then calls Delivery.
// Throws the channels' errors; channel 2 not open for appending is a fault
// of the program (std::logic_error).
void MissingEncodedAttachment(context::RunContext& context,
                              const config::Settings& settings,
                              scan::AttachmentTable& table,
                              RebuildState& state);

// The two halves of that branch, shared with an attachment the decoder
// wrote undecoded. The note: its screen and log lines and its three lines
// in "temp.txt" (open on channel 2).
void WriteMissingAttachmentNote(context::RunContext& context,
                                const RebuildState& state);
// The notice: Status "error", the new control file written again with
// NotifyAddress after line 5 and converted to line-feed ends. False when a
// command for it failed on the host.
bool WriteNoticeControlFile(context::RunContext& context,
                            const config::Settings& settings,
                            scan::AttachmentTable& table,
                            const RebuildState& state);

}  // namespace rebuild
