// Delivery: "temp.txt" becomes the new message's data file, the new pair
// goes into OriginalPath, the old pair from OriginalPath into BackupPath,
// and after the message's last entry the old pair leaves WorkPath and
// OriginalPath. Every command is written to the run log, with a few words on
// what it does, just before it runs. The copies write a temporary file and
// rename it, so no half-written file ever stands in OriginalPath or
// BackupPath.

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/run_files.h"
#include "dos/storage/file_system.h"
#include "rebuild/backup_folder.h"
#include "rebuild/rebuild.h"

namespace rebuild {

namespace {

using context::InFolder;

// The host path of the file a DOS path names, or "" when there is none.
std::string HostFile(context::RunContext& context,
                     const std::string& dos_path) {
  std::vector<std::string> found = context.paths.Match(dos_path);
  return found.empty() ? std::string() : found.front();
}

// Whether the new pair in WorkPath (its data file, and its control file
// when it has one) stands in OriginalPath, byte for byte. The copy renames
// a whole file into place, and the name was free before, so the file
// system may know the file there for this copy without reading it.
bool NewPairDelivered(context::RunContext& context,
                      const config::Settings& settings) {
  const std::string& name = context.MessageName;
  for (const std::string ext : {".d", ".x"}) {
    const std::string work =
        HostFile(context, InFolder(settings.WorkPath, name + ext));
    if (work.empty()) {
      if (ext == ".d") return false;  // no data file was made
      continue;                       // no control file belongs to it
    }
    const std::string spool =
        HostFile(context, InFolder(settings.OriginalPath, name + ext));
    if (spool.empty() || !dos::SameContent(context.paths.fs(), work, spool)) {
      return false;
    }
  }
  return true;
}

// Whether BackupPath holds every file of the old pair in OriginalPath byte
// for byte (a backup of the same name from an earlier run may be there).
bool BackupComplete(context::RunContext& context,
                    const config::Settings& settings,
                    const std::string& old_name) {
  for (const std::string& original :
       context.paths.Match(InFolder(settings.OriginalPath, old_name + ".?"))) {
    const std::string backup = HostFile(
        context, InFolder(settings.BackupPath, dos::HostBaseName(original)));
    if (backup.empty() ||
        !dos::SameContent(context.paths.fs(), original, backup)) {
      return false;
    }
  }
  return true;
}

// The new messages `pairs` of message `key` (upper case) leave the spool
// again, each logged; with `drop`, each one gone gets the journal's "drop"
// line. The journal settles the message once they are all gone. (A journal
// line for a new message that is gone counts for nothing, so a withdrawal
// cut short leaves nothing the next run takes for delivered.)
void WithdrawPairs(context::RunContext& context,
                   const config::Settings& settings, RunJournal& journal,
                   const std::string& key,
                   const std::vector<std::string>& pairs, bool drop) {
  if (pairs.empty()) {
    journal.Settle(key);
    return;
  }
  // Every pair goes, also when the log cannot take the lines any more; the
  // log's failure is thrown after the last.
  std::exception_ptr log_failure;
  try {
    context.Log(
        " Its new messages leave the incoming directory again, so that a"
        " later run does not deliver them twice.");
  } catch (const dos::DosError&) {
    log_failure = std::current_exception();
  }
  for (const std::string& name : pairs) {
    try {
      context.LogAndRunCleanUp(
          "del " + InFolder(settings.OriginalPath, name) + ".?",
          " - withdrawn from the incoming directory.");
    } catch (const dos::DosError&) {
      if (!log_failure) log_failure = std::current_exception();
    }
  }
  // One that could not go stays beside its original, and the journal,
  // which shows it made, stays for the next run.
  bool gone = true;
  for (const std::string& name : pairs) {
    bool this_gone = false;
    try {
      this_gone =
          context.paths.Match(InFolder(settings.OriginalPath, name) + ".?")
              .empty();
    } catch (const dos::DosError&) {
    }
    if (this_gone && drop) journal.Add("drop " + journal::EscapeField(name));
    gone = gone && this_gone;
  }
  if (drop) journal.WriteOut();
  if (gone) journal.Settle(key);
  if (log_failure) std::rethrow_exception(log_failure);
}

// The new messages of a message that cannot be finished in this run leave
// the spool again: the message stays there as it arrived, and the later run
// that rebuilds it would otherwise deliver them a second time.
void WithdrawDelivered(context::RunContext& context,
                       const config::Settings& settings, RebuildState& state,
                       const std::string& message) {
  const std::vector<std::string> pairs =
      std::exchange(state.DeliveredPairs, {});
  WithdrawPairs(context, settings, state.Journal, dos::UpperAsciiCopy(message),
                pairs, /*drop=*/false);
}

// The entry of a message left in OriginalPath as it arrived: only the work
// files of the entry, and after the message's last entry its work copies,
// leave WorkPath, and what of it reached the spool before it was given up
// leaves the spool again; nothing else is copied into or deleted from
// OriginalPath or BackupPath.
void CleanUpNotRebuilt(context::RunContext& context,
                       const config::Settings& settings,
                       const scan::AttachmentTable& table,
                       RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  const std::string name = entry.MsgName.Trimmed();
  const std::string& work = settings.WorkPath;
  context.Log(" ");
  context.Log(" Do system cleanup in the working directory for message " +
              name + ", which is not rebuilt.");
  if (IsLastEntryOfMessage(table, context.CurrentEntry)) {
    context.LogAndRun("del " + InFolder(work, name) + ".?",
                      " - in the working directory.");
    WithdrawDelivered(context, settings, state, name);
  }
  context.LogAndRun("del " + InFolder(work, state.AttachmentFileName),
                    " - decoded file attachment.");
  context.LogAndRun("del " + InFolder(work, state.AttachmentBaseName) + ".001",
                    " - the UU version of file");
}

// The journal's "make" line for the new pair, handed to the host before the
// copy: a run killed during the copy leaves a record of what it was making.
// (Its "made" line, once the pair is whole in the spool, is what says it
// was delivered.) False when the journal cannot take it.
bool NoteMake(context::RunContext& context, const config::Settings& settings,
              RebuildState& state, const std::string& message) {
  state.Journal.Begin(dos::UpperAsciiCopy(message));
  state.Journal.Add(
      "make " + journal::EscapeField(message) + " " +
      std::to_string(context.CurrentEntry - state.FirstEntry + 1) + " " +
      context.MessageName);
  if (state.Journal.WriteOut()) return true;
  context.RecordHostFailure(
      {"copy " + InFolder(settings.WorkPath, context.MessageName) + ".? " +
           settings.OriginalPath,
       state.Journal.failure(), state.Journal.path(),
       "write " + state.Journal.path()});
  return false;
}

// The entry's work files: the decoded attachment and the encoder's output.
void DeleteAttachmentFiles(context::RunContext& context,
                           const config::Settings& settings,
                           RebuildState& state) {
  const std::string& work = settings.WorkPath;
  context.LogAndRun("del " + InFolder(work, state.AttachmentFileName),
                    " - decoded file attachment.");
  context.LogAndRun("del " + InFolder(work, state.AttachmentBaseName) + ".001",
                    " - the UU version of file");
}

// A message whose journal cannot be put on the disk, or whose files changed
// since the run read them (PlanOnDisk logged that), makes nothing in the
// spool or the backup folder: it stays there as it is, for a later run, and
// what of it was delivered leaves again.
void NotOnDisk(context::RunContext& context, const config::Settings& settings,
               const scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  state.NotRebuiltMessage = entry.MsgName.Full();
  if (!state.ChangedSinceRead) {
    context.Log(" Message " + entry.MsgName.Trimmed() +
                " stays in the incoming directory for a later run: the"
                " journal of what this run makes could not be put on the"
                " disk.");
  }
  CleanUpNotRebuilt(context, settings, table, state);
}

}  // namespace

void WithdrawWrittenTo(context::RunContext& context,
                       const config::Settings& settings, RebuildState& state,
                       const std::string& message,
                       const std::vector<std::string>& pairs) {
  // The journal's "remove" line is called off first, and is so on the disk
  // before any pair goes: a run stopped in the middle (a kill, a power cut)
  // leaves a journal whose message is written to since its "begin" line and
  // not being removed, so the next run's repair takes back what is left of
  // them and the message is rebuilt whole.
  state.Journal.Add("keep " + journal::EscapeField(message));
  std::string failed_path = state.Journal.path();
  std::string failed_context = "write " + state.Journal.path();
  int failure = 0;
  if (!state.Journal.WriteOut()) {
    failure = state.Journal.failure();
  } else {
    try {
      context.paths.fs()
          .StartFlush({dos::HostParent(state.Journal.path())})
          ->Wait();
    } catch (const dos::DosError& error) {
      failure = error.number();
      failed_path = error.path();
      failed_context = error.context();
    }
  }
  if (failure != 0) {
    // Nothing may go that the next run could not account for: they stay
    // beside their original, as a journal that cannot be written leaves
    // them.
    if (!pairs.empty()) {
      context.RecordHostFailure(
          {"del " + InFolder(settings.OriginalPath, pairs.front()) + ".?",
           failure, failed_path, failed_context});
    }
    state.Journal.Settle(message);
    return;
  }
  WithdrawPairs(context, settings, state.Journal, message, pairs,
                /*drop=*/true);
}

void RemoveFlushedOriginals(context::RunContext& context, RebuildState& state) {
  state.Removals.Poll(context);
}

void FinishRemovals(context::RunContext& context, RebuildState& state) {
  state.Removals.Finish(context);
}

void WithdrawUnfinished(context::RunContext& context,
                        const config::Settings& settings,
                        const scan::AttachmentTable& table,
                        RebuildState& state) {
  if (context.CurrentEntry < 1 || context.CurrentEntry > table.Count()) {
    return;
  }
  WithdrawDelivered(context, settings, state,
                    table.Entry(context.CurrentEntry).MsgName.Trimmed());
}

void Delivery(context::RunContext& context, const config::Settings& settings,
              const scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  if (!state.NotRebuiltMessage.empty() &&
      state.NotRebuiltMessage == entry.MsgName.Full()) {
    CleanUpNotRebuilt(context, settings, table, state);
    return;
  }

  const std::string& work = settings.WorkPath;
  const std::string temp = InFolder(work, dos::run_files::kNewDataFile);
  const std::string new_pair = InFolder(work, context.MessageName);
  const std::string old_pair = InFolder(work, state.OldMessageName);
  const std::string message = entry.MsgName.Trimmed();
  const std::string key = dos::UpperAsciiCopy(message);
  const bool last = IsLastEntryOfMessage(table, context.CurrentEntry);
  const std::string backup_copy =
      "copy " + InFolder(settings.OriginalPath, state.OldMessageName) + ".? " +
      settings.BackupPath;

  context.Log(" ");
  if (state.FinishOnly) {
    // Only the message's backup and removal are left to do for it.
    context.Log(
        " Do system cleanup for message " + message + "; its new message " +
        state.DeliveredBefore.at(context.CurrentEntry - state.FirstEntry + 1) +
        " is in the incoming directory already.");
    if (!PlanOnDisk(context, settings, table, state, "", backup_copy) ||
        !state.Journal.WriteOut()) {
      NotOnDisk(context, settings, table, state);
      return;
    }
  } else {
    context.Log(" Do system cleanup for the *.d file, *.x, ... " + temp);
    context.LogAndRun("copy " + temp + " " + new_pair + ".d",
                      " - rename in working directory.");
    context.LogAndRun("del " + temp, " - delete from working directory.");
    const std::string copy_new =
        "copy " + new_pair + ".? " + settings.OriginalPath;
    if (IsDeliveredBefore(state, context.CurrentEntry)) {
      // Built as the interrupted run built it, and delivered by that run.
      context.Log(" The new message " + context.MessageName +
                  " is in the incoming directory already: an interrupted run"
                  " delivered it.");
      if (!PlanOnDisk(context, settings, table, state, "", copy_new) ||
          !state.Journal.WriteOut()) {
        context.LogAndRun("del " + new_pair + ".?", " - not delivered.");
        NotOnDisk(context, settings, table, state);
        return;
      }
    } else {
      // The journal holds its plan and what is about to be made, before
      // the spool holds anything of it.
      if (!PlanOnDisk(context, settings, table, state, context.MessageName,
                      copy_new) ||
          !NoteMake(context, settings, state, message)) {
        context.LogAndRun("del " + new_pair + ".?", " - not delivered.");
        NotOnDisk(context, settings, table, state);
        return;
      }
      context.LogAndRunOnMail(copy_new, " - copy to incoming directory.");
      if (NewPairDelivered(context, settings)) {
        state.DeliveredPairs.push_back(context.MessageName);
        state.Journal.Add(
            "made " + journal::EscapeField(message) + " " +
            std::to_string(context.CurrentEntry - state.FirstEntry + 1) + " " +
            context.MessageName);
      } else {
        // Half a pair must not wait in the spool. Its name was free when
        // the message got its codes, so only this delivery's files go.
        state.NewPairMissing = true;
        context.Log(" The new message " + context.MessageName +
                    " did not reach the incoming directory whole.");
        context.LogAndRunCleanUp(
            "del " + InFolder(settings.OriginalPath, context.MessageName) +
                ".?",
            " - incomplete in the incoming directory.");
        // The message cannot be finished in this run: its later entries
        // are not built, so that nothing more of it reaches the spool only
        // to leave it again.
        if (!last) state.NotRebuiltMessage = entry.MsgName.Full();
      }
    }
    context.LogAndRun("del " + new_pair + ".?",
                      " - delete from working directory.");
  }
  // The backup is taken from the spool, not from the work copies: those
  // went through the line-end conversions, and after the message's last
  // entry the backup is the only copy of the message as it arrived. The
  // original leaves the spool only as the backup holds it: still as its
  // first change found it (state.Originals), before any backup copy.
  context.LogAndRunOnMail(backup_copy, " copy to backup directory");

  const std::string del_old_work = "del " + old_pair + ".?";
  context.Log(del_old_work + " - in the working directory.");
  if (last) context.Command(del_old_work);
  // The message leaves the spool only when all its new messages are there
  // and the backup holds it as it arrived.
  const std::string del_old_original =
      "del " + InFolder(settings.OriginalPath, state.OldMessageName) + ".?";
  context.Log(del_old_original + " - in the incoming directory.");
  if (last) {
    if (state.NewPairMissing) {
      context.Log(
          " The old pair stays in the incoming directory for a later"
          " run: a new message of it is missing there.");
      WithdrawDelivered(context, settings, state, message);
    } else if (!BackupComplete(context, settings, state.OldMessageName)) {
      context.Log(
          " The old pair stays in the incoming directory for a later"
          " run: its backup copy is not complete.");
      WithdrawDelivered(context, settings, state, message);
    } else {
      // The removal waits until the disk holds the new messages, the
      // backup and the journal's line for it (pending_removals.h).
      FileStamp data, control;
      for (const PendingRemovals::File& file : state.Originals) {
        const std::string name =
            dos::UpperAsciiCopy(dos::HostBaseName(file.host_path));
        if (name.ends_with(".D")) data = file.stamp;
        if (name.ends_with(".X")) control = file.stamp;
      }
      state.Journal.Begin(key);
      state.Journal.Add("remove " + journal::EscapeField(message) + " " +
                        journal::StampField(data, true) + " " +
                        journal::StampField(control, true));
      state.Removals.Add(context, del_old_original, key, state.Originals,
                         std::exchange(state.DeliveredPairs, {}));
    }
  }

  DeleteAttachmentFiles(context, settings, state);
}

}  // namespace rebuild
