// Delivery: "temp.txt" becomes the new message's data file, the new pair
// goes into OriginalPath, the old pair from OriginalPath into BackupPath,
// and after the message's last entry the old pair leaves WorkPath and
// OriginalPath. Every command is written to the run log, with a few words on
// what it does, just before it runs. The copies write a temporary file and
// rename it, so no half-written file ever stands in OriginalPath or
// BackupPath.

#include <string>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_steps.h"

namespace rebuild {

namespace {

// The entry of a message left in OriginalPath as it arrived: only the work
// files of the entry, and after the message's last entry its work copies,
// leave WorkPath; nothing is copied into or deleted from OriginalPath or
// BackupPath.
void CleanUpNotRebuilt(run::RunContext& context,
                       const config::Settings& settings,
                       const scan::AttachmentTable& table,
                       const RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  const std::string name = entry.MsgName.Trimmed();
  const std::string& work = settings.WorkPath;
  context.Log(" ");
  context.Log(" Do system cleanup in the working directory for message " +
              name + ", which is not rebuilt.");
  if (IsLastEntryOfMessage(table, context.CurrentEntry)) {
    LogAndRun(context, "del " + InFolder(work, name) + ".?",
              " - in the working directory.");
  }
  LogAndRun(context, "del " + InFolder(work, state.AttachmentFileName),
            " - decoded file attachment.");
  LogAndRun(context,
            "del " + InFolder(work, state.AttachmentBaseName) + ".001",
            " - the UU version of file");
}

}  // namespace

void Delivery(run::RunContext& context, const config::Settings& settings,
              const scan::AttachmentTable& table, RebuildState& state) {
  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  if (!state.NotRebuiltMessage.empty() &&
      state.NotRebuiltMessage == entry.MsgName.Full()) {
    CleanUpNotRebuilt(context, settings, table, state);
    return;
  }

  const std::string& work = settings.WorkPath;
  const std::string temp = InFolder(work, "temp.txt");
  const std::string new_pair = InFolder(work, context.MessageName);
  const std::string old_pair = InFolder(work, state.OldMessageName);
  const bool last = IsLastEntryOfMessage(table, context.CurrentEntry);

  context.Log(" ");
  context.Log(" Do system cleanup for the *.d file, *.x, ... " + temp);
  LogAndRun(context, "copy " + temp + " " + new_pair + ".d",
            " - rename in working directory.");
  LogAndRun(context, "del " + temp, " - delete from working directory.");
  LogAndRun(context, "copy " + new_pair + ".? " + settings.OriginalPath,
            " - copy to incoming directory.");
  LogAndRun(context, "del " + new_pair + ".?",
            " - delete from working directory.");
  // The backup is taken from the spool, not from the work copies: those
  // went through the line-end conversions, and after the message's last
  // entry the backup is the only copy of the message as it arrived.
  LogAndRun(context,
            "copy " + InFolder(settings.OriginalPath, state.OldMessageName) +
                ".? " + settings.BackupPath,
            " copy to backup directory");

  const std::string del_old_work = "del " + old_pair + ".?";
  context.Log(del_old_work + " - in the working directory.");
  if (last) context.Command(del_old_work);
  const std::string del_old_original =
      "del " + InFolder(settings.OriginalPath, state.OldMessageName) + ".?";
  context.Log(del_old_original + " - in the incoming directory.");
  if (last) context.Command(del_old_original);

  LogAndRun(context, "del " + InFolder(work, state.AttachmentFileName),
            " - decoded file attachment.");
  LogAndRun(context,
            "del " + InFolder(work, state.AttachmentBaseName) + ".001",
            " - the UU version of file");
}

}  // namespace rebuild
