// ProcessAttachment: one table entry becomes "temp.txt" in WorkPath (the
// message's text part without its MIME header lines, the footer, then the
// attachment as UU lines or as its own text lines) and a new control file.
// The first entry of a message decodes the message and reads its text part;
// the message's later entries reuse what it left.

#include <cstdint>
#include <string>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/run_files.h"
#include "dos/storage/held_file_shortcuts.h"
#include "rebuild/backup_folder.h"
#include "rebuild/control_file.h"
#include "rebuild/header_filter.h"
#include "rebuild/name_marker.h"
#include "rebuild/rebuild.h"
#include "rebuild/repair.h"
#include "rebuild/sequence_codes.h"

namespace rebuild {

namespace {

using context::InFolder;
using dos::run_files::kEncodedChannel;
using dos::run_files::kNewDataChannel;
using dos::run_files::kNewDataFile;
using dos::run_files::kRebuiltMessageChannel;
using dos::run_files::kTextSourceChannel;

// The largest control file a message may have: UUCP writes a few lines.
constexpr std::uint64_t kControlFileLimit = 64 * 1024;

// Entries of the message that begins at entry `first`.
int EntriesOfMessage(const scan::AttachmentTable& table, int first) {
  const scan::AttachmentEntry& entry = table.Entry(first);
  int count = 0;
  for (int number = first;
       number <= table.Count() && table.Entry(number).MsgName == entry.MsgName;
       ++number) {
    ++count;
  }
  return count;
}

// A "temp.txt" left by an interrupted run must never be delivered.
void RemoveStaleTempFile(context::RunContext& context,
                         const config::Settings& settings) {
  const std::string temp = InFolder(settings.WorkPath, kNewDataFile);
  if (context.paths.Match(temp).empty()) return;
  RequireCommand(context.LogAndRun("del " + temp,
                                   " - left behind by an interrupted run."));
}

// Reads the first TextLines lines of the message into TextBuffer.
void ReadTextPart(context::RunContext& context,
                  const config::Settings& settings,
                  const scan::AttachmentEntry& entry, RebuildState& state) {
  state.TextBuffer.clear();
  context.Log(" Finished clearing out any old message.");
  context.Log(" Starting to read new message.");
  const std::string message =
      InFolder(settings.WorkPath, context.MessageName + ".d");
  RequireCommand(context.Command("unix2dos.com " + message));
  context.OpenInput(kRebuiltMessageChannel, message);
  for (std::int64_t i = 0; i < entry.TextLines; ++i) {
    state.TextBuffer.push_back(
        context.channels.ReadLine(kRebuiltMessageChannel));
  }
  context.Close(kRebuiltMessageChannel);
  state.Readable =
      dos::mime::ReadableTextPart(state.TextBuffer, state.code_page);
  RequireCommand(context.Command("dos2unix.com " + message));
  context.Log(" Finished reading new message.");
}

// The message's own header lines as the header-line filter leaves them
// (its MIME fields out), an empty line, then its text as the reader should
// see it. Every entry of the message writes the same: the buffer is not
// changed.
void WriteReadableText(context::RunContext& context,
                       const RebuildState& state) {
  const dos::mime::ReadableText& readable = *state.Readable;
  for (std::size_t i = 0; i < readable.header_lines; ++i) {
    if (readable.mime_field[i]) continue;
    std::string line = state.TextBuffer[i];
    if (FilterHeaderLine(line))
      context.channels.WriteLine(kNewDataChannel, line);
  }
  context.channels.WriteLine(kNewDataChannel, "");
  for (const std::string& line : readable.body) {
    context.channels.WriteLine(kNewDataChannel, line);
  }
}

// The text part as the header-line filter leaves it (or, where it is more
// than one plain body, as the reader should see it), and the footer.
void WriteTextPartAndFooter(context::RunContext& context,
                            const config::Settings& settings,
                            const scan::AttachmentEntry& entry,
                            RebuildState& state) {
  const std::string temp = InFolder(settings.WorkPath, kNewDataFile);
  context.Log(" Start creating the *.d file at: " + temp +
              " - the text part of message.");
  context.OpenOutput(kNewDataChannel, temp);
  if (entry.TextLines > 0 && state.Readable) {
    WriteReadableText(context, state);
  } else if (entry.TextLines > 0) {
    // Lines beyond those read come out empty.
    const auto lines = static_cast<std::size_t>(entry.TextLines);
    if (state.TextBuffer.size() < lines) state.TextBuffer.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
      if (FilterHeaderLine(state.TextBuffer[i])) {
        context.channels.WriteLine(kNewDataChannel, state.TextBuffer[i]);
      }
    }
  }
  context.channels.WriteLine(kNewDataChannel, " ");
  context.channels.WriteLine(kNewDataChannel,
                             " This file attachment processed by:");
  context.channels.WriteLine(kNewDataChannel, context::IdentificationLine());
  context.channels.WriteLine(kNewDataChannel, " ");
  context.channels.WriteLine(kNewDataChannel,
                             " Original attachment File Name: " +
                                 context::Visible(entry.OrigName.Full()));
  context.channels.WriteLine(kNewDataChannel, " ");
  context.Close(kNewDataChannel);
  context.Log(" Finish creating the message part of *.d file at: " + temp);
  context.Log(entry.Type.Full());
}

// Whether the decoder wrote the entry's attachment with its body as it
// stands (a transfer encoding it does not know).
bool NotDecoded(const RebuildState& state) {
  for (const std::string& name : state.NotDecoded) {
    if (dos::EqualsIgnoreCase(name, state.AttachmentFileName)) return true;
  }
  return false;
}

// A binary attachment: the encoder's lines. A missing ".001" (53 with
// CurrentFile set to AttachmentBaseName) is the trap's missing encoded
// attachment, with "temp.txt" still open for appending. One the decoder
// could not decode gets that note and its notice all the same, the
// administrator's and the reader's word for it, with the body as it stands
// after the note, so that the reader still gets the bytes.
void AppendEncodedAttachment(context::RunContext& context,
                             const config::Settings& settings,
                             scan::AttachmentTable& table,
                             RebuildState& state) {
  const std::string temp = InFolder(settings.WorkPath, kNewDataFile);
  context.Log(" Start adding the UU encoded file to the *.d file: " + temp);
  context.OpenAppend(kNewDataChannel, temp);
  context.CurrentFile = state.AttachmentBaseName;
  const std::string encoded =
      InFolder(settings.WorkPath, state.AttachmentBaseName + ".001");
  context.OpenInput(kEncodedChannel, encoded);
  const bool not_decoded = NotDecoded(state);
  if (not_decoded) {
    ++context.ErrorCount;  // a recoverable error, as the trap counts one
    WriteMissingAttachmentNote(context, state);
    context.Log(
        " Its transfer encoding cannot be decoded: the body follows"
        " the note as it arrived, UU-encoded.");
    context.channels.WriteLine(kNewDataChannel,
                               "The file follows as it arrived, not decoded.");
  }
  context.channels.CopyLines(kEncodedChannel, kNewDataChannel);
  context.Close(kNewDataChannel);
  context.Close(kEncodedChannel);
  context.Log(" Finish adding the UU file to the *.d file: " + temp);
  if (not_decoded) {
    RequireCommand(WriteNoticeControlFile(context, settings, table, state));
  }
  RequireCommand(context.Command("dos2unix.com " + temp));
}

// A text attachment: its own lines, from the first line that names
// it, to the message's end or until a line names the next attachment of the
// same message.
void AppendTextAttachment(context::RunContext& context,
                          const config::Settings& settings,
                          const scan::AttachmentTable& table,
                          RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  const scan::AttachmentEntry& next = table.Entry(context.CurrentEntry + 1);
  const std::string temp = InFolder(settings.WorkPath, kNewDataFile);
  const std::string old_message =
      InFolder(settings.WorkPath, state.OldMessageName + ".d");
  context.Log(
      " Start adding the 'text/plain' file attachment to the *.d file: " +
      temp);
  context.OpenAppend(kNewDataChannel, temp);
  RequireCommand(context.Command("unix2dos.com " + old_message));
  context.OpenInput(kTextSourceChannel, old_message);

  const std::string name = entry.OrigName.Trimmed();
  const std::string next_name = next.OrigName.Trimmed();
  state.NameMarker = NameMarkerFor(name);
  state.NextNameMarker = NameMarkerFor(next_name);
  // The never-written entry after the last one shows its fields as blanks
  // (its NULs, which no name matches, are for the comparisons only).
  const bool next_in_use = context.CurrentEntry < table.Count();
  context.Log(context::Visible(state.NameMarker) + " " +
              (next_in_use ? context::Visible(state.NextNameMarker)
                           : NameMarkerFor(next.OrigName.Written())));

  const bool same_message = entry.MsgName == next.MsgName;
  context.Log(entry.MsgName.Written() + " " + next.MsgName.Written() +
              (same_message ? " current and future names are the same."
                            : " current and future names are different."));
  // Each line in pieces: its name parameters are looked for in its first
  // bytes, as the scan looks for them, and a long line is copied through. A
  // line names an attachment by a "name=" on it, or as the first line of a
  // part header that names it (where the scan read a name from the whole
  // header).
  const auto names = [&](const std::string& line, const std::string& header,
                         const std::string& orig) {
    return NamesAttachment(line, orig, state.code_page) ||
           (!header.empty() && header.starts_with(orig));
  };
  // Two attachments of the message may share a name: this entry's part is
  // the one that many parts after the first of that name (the naming lines
  // of one part's header count once); the next entry of the same name
  // begins at the part after it, and copying never resumes in the parts of
  // later entries of the name. For a name of its own this is the classic
  // rule: from the first line that names it to the first that names the
  // next, resumed where a later line names it again.
  int earlier = 0;
  for (int number = context.CurrentEntry - 1;
       number >= 1 && table.Entry(number).MsgName == entry.MsgName; --number) {
    if (table.Entry(number).OrigName.Trimmed() == name) ++earlier;
  }
  // A later part of the name belongs to a later entry: copying does not
  // resume there.
  bool later = false;
  for (int number = context.CurrentEntry + 1;
       number <= table.Count() && table.Entry(number).MsgName == entry.MsgName;
       ++number) {
    if (table.Entry(number).OrigName.Trimmed() == name) later = true;
  }
  const bool next_same_name = same_message && next_name == name;
  int part = -1;  // the part of this name the line belongs to
  std::uint64_t part_run = 0;
  bool copying = false;
  scan::MessageLines lines(kTextSourceChannel);
  std::string head;
  while (!lines.AtEnd(context)) {
    const bool more = lines.NextHead(context, head);
    const std::string header =
        more ? "" : HeaderName(context, lines, head, state.code_page);
    if (names(head, header, name)) {
      if (part < 0 || lines.run().id() != part_run) ++part;
      part_run = lines.run().id();
      if (part == earlier || (part > earlier && !later)) copying = true;
    }
    if (same_message && names(head, header, next_name) &&
        (!next_same_name || part > earlier)) {
      copying = false;
    }
    if (!copying) continue;  // the next read skips the line's rest
    context.channels.Write(kNewDataChannel, head);
    lines.ReadRest(context, [&](std::string_view piece) {
      context.channels.Write(kNewDataChannel, piece);
    });
    context.channels.Write(kNewDataChannel, "\r\n");
  }
  context.Close(kTextSourceChannel);
  context.Close(kNewDataChannel);
  RequireCommand(context.Command("dos2unix.com " + old_message));
  RequireCommand(context.Command("dos2unix.com " + temp));
  context.Log(" Finish adding 'text/plain' file attachment.");
}

}  // namespace

bool IsFirstEntryOfMessage(const scan::AttachmentTable& table, int number) {
  return number <= 1 ||
         table.Entry(number - 1).MsgName != table.Entry(number).MsgName;
}

bool IsLastEntryOfMessage(const scan::AttachmentTable& table, int number) {
  return table.Entry(number + 1).MsgName != table.Entry(number).MsgName;
}

bool IsDeliveredBefore(const RebuildState& state, int number) {
  return state.FirstEntry > 0 && number >= state.FirstEntry &&
         state.DeliveredBefore.count(number - state.FirstEntry + 1) != 0;
}

namespace {

void BuildEntry(context::RunContext& context, const config::Settings& settings,
                scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  const bool first = IsFirstEntryOfMessage(table, context.CurrentEntry);
  const std::string& work = settings.WorkPath;
  RemoveStaleTempFile(context, settings);

  if (first) {
    const int entries = EntriesOfMessage(table, context.CurrentEntry);
    const int delivered = static_cast<int>(state.DeliveredBefore.size());
    if (!ReserveSequenceCodes(context, settings, entries - delivered, state)) {
      state.NotRebuiltMessage = entry.MsgName.Full();
      context.Log(" Not enough sequence codes are left for the" +
                  context::Num(entries) + "attachments of message " +
                  context.MessageName +
                  ": it stays in the incoming directory for a later run.");
      return;
    }
    if (delivered > 0) {
      // The entries an interrupted run delivered keep their new messages;
      // the others take the codes just found, in order.
      std::vector<SequencePosition> codes;
      std::size_t fresh = 0;
      for (int place = 1; place <= entries; ++place) {
        auto it = state.DeliveredBefore.find(place);
        if (it != state.DeliveredBefore.end()) {
          codes.push_back(*ParseNewMessageName(it->second));
        } else {
          codes.push_back(state.ReservedCodes[fresh++]);
        }
      }
      state.ReservedCodes = std::move(codes);
      context.Log(
          delivered == entries
              ? " Every new message of message " + context.MessageName +
                    " is in the incoming directory already (an interrupted"
                    " run delivered them): it is backed up and removed, not"
                    " rebuilt."
              : " An interrupted run delivered" + context::Num(delivered) +
                    "of the" + context::Num(entries) +
                    "new messages of message " + context.MessageName +
                    ": it is rebuilt, and only the others are delivered.");
    }
    // The control file is read whole: one far larger than UUCP writes (a
    // line of megabytes) would cost memory without bound.
    const std::string control = InFolder(work, context.MessageName + ".x");
    const std::vector<std::string> found = context.paths.Match(control);
    if (!found.empty() &&
        context.paths.fs().Info(found.front()).size > kControlFileLimit) {
      state.NotRebuiltMessage = entry.MsgName.Full();
      context.Log(" Control file '" + control + "' is larger than " +
                  std::to_string(kControlFileLimit >> 10) +
                  " KiB, so message " + context.MessageName +
                  " stays in the incoming directory as it arrived.");
      return;
    }
    // An earlier message's backup of the same name is kept before anything
    // of this one is built; a rename there is the message's first change,
    // so its plan must be on the disk first.
    const auto planned = [&] {
      if (PlanOnDisk(context, settings, table, state, "",
                     "ren " +
                         InFolder(settings.BackupPath, context.MessageName) +
                         ".?") &&
          state.Journal.WriteOut()) {
        return true;
      }
      // A message that changed since the run read it has said so.
      if (!state.ChangedSinceRead) {
        context.Log(" Message " + context.MessageName +
                    " stays in the incoming directory as it arrived: the"
                    " journal of this run could not be put on the disk.");
      }
      return false;
    };
    if (!MakeRoomForBackup(context, settings, context.MessageName, planned)) {
      state.NotRebuiltMessage = entry.MsgName.Full();
      return;
    }
    // Its backup copy, made at the end of its first delivery, may begin
    // now beside the rebuild (a large message's is most of its delivery).
    const std::string backup = context.paths.Directory(settings.BackupPath);
    dos::HeldFileShortcuts* shortcuts = dos::ShortcutsOf(context.paths.fs());
    for (const std::string& original : context.paths.Match(
             InFolder(settings.OriginalPath, context.MessageName) + ".?")) {
      if (shortcuts != nullptr) shortcuts->PrepareCopy(original, backup);
    }
  } else if (state.NotRebuiltMessage == entry.MsgName.Full()) {
    context.Log(" Message " + context.MessageName +
                " is not rebuilt: skipping this attachment.");
    return;
  }

  if (state.FinishOnly) {
    // Every new message of it stands whole in the spool: nothing of it is
    // built. The message's own values are those a built first entry sets.
    state.OldMessageName = context.MessageName;
    context.Log(
        " Its new message " +
        state.DeliveredBefore.at(context.CurrentEntry - state.FirstEntry + 1) +
        " is in the incoming directory already: nothing is built.");
    return;
  }

  if (first) {
    context.Log(" ");
    RequireCommand(context.LogAndRun("uudeview -i " +
                                     InFolder(work, context.MessageName) +
                                     ".d -p " + work));
  } else {
    context.Log(
        " skip uudeview step because this was done for this file already.");
  }
  RequireCommand(context.LogAndRun("uuenview -u " +
                                   InFolder(work, state.AttachmentFileName) +
                                   " -od " + work));

  if (first) {
    context.Log(" Getting ready to create the new file with new attachment.");
    ReadTextPart(context, settings, entry, state);
  } else {
    context.Log(" Skip cleaning out message.");
  }

  context.Log(" ");
  context.Log(" Going to MultiFile routine.");
  MultiFile(context, settings, table, state);

  WriteTextPartAndFooter(context, settings, entry, state);
  if (entry.Type.Full() == "binary") {
    AppendEncodedAttachment(context, settings, table, state);
  } else {
    AppendTextAttachment(context, settings, table, state);
  }
}

// What an interrupted run delivered of the current message (at its first
// entry), when the intake read its files as that run's first change found
// them and the scan found the same entries it found then. Files still the
// same but written to after the repair looked at them, before the intake
// read them, had their new messages made of bytes they no longer hold:
// those leave the spool, and the message is rebuilt whole from what the
// intake read.
void InheritDelivered(context::RunContext& context,
                      const config::Settings& settings,
                      const scan::AttachmentTable& table, RebuildState& state) {
  const std::string key = dos::UpperAsciiCopy(context.MessageName);
  auto inherited = state.Inherited.find(key);
  if (inherited == state.Inherited.end()) return;
  const InheritedMessage& message = inherited->second;
  if (state.IntakeStamped) {
    const auto read = [&](const char* ext) {
      const RebuildState::IntakeStamp* found =
          FindIntakeStamp(state, key + ext);
      return found == nullptr ? FileStamp{} : found->stamp;
    };
    const FileStamp data = read(".D");
    const FileStamp control = read(".X");
    const SinceBegun since =
        CompareToBegun(message.data, message.control, data, control);
    if (since != SinceBegun::kUnchanged) {
      // Where another file took the name, what was delivered is the only
      // copy of the message it came from, and stays; this one is rebuilt
      // as any other.
      if (since == SinceBegun::kWrittenTo) {
        std::vector<std::string> codes;
        for (const auto& [place, code] : message.delivered) {
          codes.push_back(code);
          state.Journal.Add("drop " + code);
        }
        WithdrawStalePairs(
            context, settings, context.MessageName,
            context.MessageName + (data != message.data ? ".d" : ".x"), codes);
      }
      state.Journal.Settle(key);
      state.Inherited.erase(inherited);
      return;
    }
  }
  if (message.entries != EntriesOfMessage(table, context.CurrentEntry)) return;
  state.DeliveredBefore = message.delivered;
  state.FinishOnly =
      static_cast<int>(state.DeliveredBefore.size()) == message.entries;
  for (const auto& [place, code] : state.DeliveredBefore) {
    state.DeliveredPairs.push_back(code);
  }
}

}  // namespace

void ProcessAttachment(context::RunContext& context,
                       const config::Settings& settings,
                       scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  // A name left from an earlier entry must not make the trap take some
  // other missing file for this entry's control file or encoded attachment.
  context.CurrentFile = context::kNoFileInUse;
  context.MessageName = entry.MsgName.Trimmed();
  state.AttachmentBaseName = entry.File.Trimmed();
  state.AttachmentFileName =
      state.AttachmentBaseName + "." + entry.Ext.Trimmed();
  if (IsFirstEntryOfMessage(table, context.CurrentEntry)) {
    state.NotRebuiltMessage.clear();
    state.NewPairMissing = false;
    state.DeliveredPairs.clear();
    state.FirstEntry = context.CurrentEntry;
    state.DeliveredBefore.clear();
    state.Originals.clear();
    state.Begun = false;
    state.ChangedSinceRead = false;
    state.FinishOnly = false;
  }

  context.Log(" ");
  context.Log(" Processing Message: " + context.MessageName +
              " Attachment name: " + state.AttachmentFileName);
  if (IsFirstEntryOfMessage(table, context.CurrentEntry)) {
    InheritDelivered(context, settings, table, state);
  }
  try {
    BuildEntry(context, settings, table, state);
  } catch (const CommandFailed&) {
    GiveUpMessage(context, settings, table, state);
  }
}

void GiveUpMessage(context::RunContext& context,
                   const config::Settings& settings,
                   const scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  for (int channel = 1; channel <= 5; ++channel) {
    if (context.channels.IsOpen(channel)) context.Close(channel);
  }
  state.NotRebuiltMessage = entry.MsgName.Full();
  const std::string new_name = context.MessageName;
  context.MessageName = entry.MsgName.Trimmed();
  context.Log(" Message " + context.MessageName +
              " stays in the incoming directory for a later run: a command"
              " for it failed.");
  // What this entry made in WorkPath goes, so that nothing of it is
  // delivered or left behind.
  const std::string temp = InFolder(settings.WorkPath, kNewDataFile);
  if (!context.paths.Match(temp).empty()) {
    context.LogAndRun("del " + temp, " - not delivered.");
  }
  if (new_name != context.MessageName) {
    context.LogAndRun("del " + InFolder(settings.WorkPath, new_name) + ".x",
                      " - not delivered.");
  }
}

}  // namespace rebuild
