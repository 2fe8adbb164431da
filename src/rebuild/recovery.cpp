// The error trap's two recoveries that finish an entry through Delivery: a
// message without its control file is left in the spool as it arrived, and
// an attachment whose encoded file is missing is delivered with a note in
// its place (and one the decoder could not decode with the note before
// it).

#include <string>

#include "dos/run_files.h"
#include "rebuild/control_file.h"
#include "rebuild/rebuild.h"

namespace rebuild {

namespace {

using context::InFolder;
using dos::run_files::kNewDataChannel;
using dos::run_files::kNewDataFile;

// Addresses of five characters or fewer (such as "error") are not written.
constexpr std::size_t kShortestNotifyAddress = 6;

}  // namespace

void MissingControlFile(context::RunContext& context,
                        const config::Settings& /*settings*/,
                        scan::AttachmentTable& table, RebuildState& state) {
  const std::string missing =
      "ERROR: The '" + context.CurrentFile + ".x' file is missing.";
  const std::string reason =
      "The message file (.d) can't be processed without the control file "
      "(.x).";
  context.Screen(" ");
  context.Screen(missing);
  context.Screen(reason);
  context.Log(" " + missing);
  context.Log(" " + reason);

  const scan::AttachmentEntry& entry = table.Entry(context.CurrentEntry);
  state.NotRebuiltMessage = entry.MsgName.Full();
  state.ReservedCodes.clear();
  state.NextReservedCode = 0;
  context.Log(" Message " + entry.MsgName.Trimmed() +
              " stays in the incoming directory as it arrived; its"
              " attachments are not rebuilt.");
}

void WriteMissingAttachmentNote(context::RunContext& context,
                                const RebuildState& state) {
  const std::string missing =
      "ERROR: The '" + context.CurrentFile + ".001' file is missing.";
  const std::string no_file =
      "There was no MIME encoded file attached to this message.";
  context.Screen(" ");
  context.Screen(missing);
  context.Screen(no_file);
  context.channels.WriteLine(kNewDataChannel, " ");
  context.Log(" " + no_file);
  context.channels.WriteLine(kNewDataChannel, no_file);
  context.Log(" " + missing);
  context.channels.WriteLine(
      kNewDataChannel,
      "ERROR: The '" + state.AttachmentFileName + "' file is missing.");
}

bool WriteNoticeControlFile(context::RunContext& context,
                            const config::Settings& settings,
                            scan::AttachmentTable& table,
                            const RebuildState& state) {
  table.MutableEntry(context.CurrentEntry).Status = "error";

  // The entry's control file once more, with the address to notify.
  std::string line5_suffix;
  if (settings.NotifyAddress.size() >= kShortestNotifyAddress) {
    line5_suffix = " " + settings.NotifyAddress;
  }
  WriteControlFile(context, settings, state.ControlLines, line5_suffix);

  // Like every other new pair: no control file without a first line, and
  // line-feed ends before delivery into a line-feed spool.
  const std::string new_control =
      InFolder(settings.WorkPath, context.MessageName + ".x");
  bool completed = true;
  if (state.ControlLines.empty() || state.ControlLines[0].empty()) {
    completed = context.LogAndRun("del " + new_control);
  }
  return completed && context.LogAndRun("dos2unix.com " + new_control);
}

void MissingEncodedAttachment(context::RunContext& context,
                              const config::Settings& settings,
                              scan::AttachmentTable& table,
                              RebuildState& state) {
  WriteMissingAttachmentNote(context, state);
  context.Close(kNewDataChannel);
  const bool completed =
      WriteNoticeControlFile(context, settings, table, state) &&
      context.LogAndRun("dos2unix.com " +
                        InFolder(settings.WorkPath, kNewDataFile));
  if (!completed) GiveUpMessage(context, settings, table, state);
}

}  // namespace rebuild
