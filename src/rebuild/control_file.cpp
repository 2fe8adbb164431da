/*
 * Makes each new message's control file out of the old message's lines. MultiFile loads these into
 * state.ControlLines at a message's first entry, and every entry then rewrites them in place with
 * its own code and writes them out. Entries must therefore come in order, as they share the lines
 * and the position in ReservedCodes. context.MessageName changes from the old name to the new one
 * on the way, which decides the file each step touches.
 */
#include "rebuild/control_file.h"

#include <stdexcept>

#include "dos/run_files.h"
#include "rebuild/sequence_codes.h"

namespace rebuild {

using context::InFolder;
using dos::run_files::kNewControlChannel;
using dos::run_files::kOldControlChannel;

void RewriteControlLines(std::vector<std::string>& lines,
                         const std::string& code) {
  if (lines.size() < 3) lines.resize(3);
  const std::size_t k = lines[0].size() >= 10 ? lines[0].size() - 9 : 0;
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    // For a line that reaches k + 4 characters, this cut also drops the code the previous entry
    // appended.
    if (lines[i].size() > k + 4) lines[i].resize(k + 4);
    lines[i] += code;
  }
}

void WriteControlFile(context::RunContext& context,
                      const config::Settings& settings,
                      const std::vector<std::string>& lines,
                      const std::string& line5_suffix) {
  const std::string path =
      InFolder(settings.WorkPath, context.MessageName + ".x");
  context.OpenOutput(kNewControlChannel, path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Counts positions in `lines`, not lines written: skipped empty ones still count.
    if (i == 4 && !line5_suffix.empty()) {
      context.channels.WriteLine(kNewControlChannel, lines[i] + line5_suffix);
    } else {
      context.channels.WriteLine(kNewControlChannel, lines[i]);
    }
  }
  context.Close(kNewControlChannel);
}

void MultiFile(context::RunContext& context, const config::Settings& settings,
               const scan::AttachmentTable& table, RebuildState& state) {
  if (IsFirstEntryOfMessage(table, context.CurrentEntry)) {
    state.ControlLines.clear();
    const std::string control =
        InFolder(settings.WorkPath, context.MessageName + ".x");
    RequireCommand(context.LogAndRun("unix2dos.com " + control));
    context.CurrentFile = context.MessageName;
    context.OpenInput(kOldControlChannel, control);
    context.Log(" Start reading each line of file: " + control);
    while (!context.channels.Eof(kOldControlChannel)) {
      state.ControlLines.push_back(
          context.channels.ReadLine(kOldControlChannel));
    }
    context.Close(kOldControlChannel);
    RequireCommand(context.LogAndRun("dos2unix.com " + control));
    context.Log(" Finished reading each line of file: " + control);
    // Saved before MessageName is overwritten below; Delivery finds the old pair by it.
    state.OldMessageName = context.MessageName;
  }

  if (state.NextReservedCode >= state.ReservedCodes.size()) {
    throw std::logic_error("MultiFile: no sequence code reserved for entry " +
                           std::to_string(context.CurrentEntry));
  }
  // Each entry uses up one code, so the next call takes the following one.
  const SequencePosition position =
      state.ReservedCodes[state.NextReservedCode++];
  state.SeqHigh = position.high;
  state.SeqLow = position.low;
  state.SequenceCode = FormatSequenceCode(position);
  RewriteControlLines(state.ControlLines, state.SequenceCode);
  context.MessageName = NewMessageName(position);

  WriteControlFile(context, settings, state.ControlLines, "");
  const std::string new_control =
      InFolder(settings.WorkPath, context.MessageName + ".x");
  if (state.ControlLines[0].empty()) {
    RequireCommand(context.LogAndRun("del " + new_control));
  }
  RequireCommand(context.LogAndRun("dos2unix.com " + new_control));
}

}  // namespace rebuild
