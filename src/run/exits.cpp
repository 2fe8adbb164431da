#include "run/exits.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "rebuild/rebuild.h"
#include "scan/work_folder.h"

namespace run {

using context::Num;
using context::RunContext;
using dos::run_files::kLogChannel;

namespace {

// Where a person reads more, for the end of a line on standard error: the
// run log, or, in a dry run, which writes none, the lines it would write.
std::string SeeTheLog(const RunContext& context) {
  if (context.DryRun) {
    return "; a dry run writes no log: the lines it would write are on "
           "standard output";
  }
  return "; see " + context.ForPerson(context.RunLogFile);
}

// The run log, the record of what the run did to the mail, is on the disk
// when the run ends, and so are the last removals of originals, before the
// journal that would finish them goes (one flush for both, where they
// share a file system). Returns the flush's error number, 0 when it was
// done.
int FlushLogAndCloseJournal(RunState& state) {
  RunContext& context = state.context;
  int failure = 0;
  try {
    const std::string log = context.paths.HostPathFor(context.RunLogFile)
                                .value_or(context.RunLogFile);
    std::vector<std::string> dirs = {dos::HostParent(log)};
    for (std::string& dir : rebuild::FoldersToFlushBeforeClosing(
             context, state.settings, state.rebuild)) {
      dirs.push_back(std::move(dir));
    }
    context.paths.fs().StartFlush(dirs)->Wait();
  } catch (const dos::DosError& error) {
    failure = error.number();
  }
  rebuild::CloseJournal(context, state.rebuild, failure == 0);
  return failure;
}

}  // namespace

void LogQuietly(RunContext& context, const std::string& line) {
  // The log may already be closed: a failure while NormalExit closed it.
  if (!context.channels.IsOpen(kLogChannel)) return;
  try {
    context.Log(line);
  } catch (const dos::DosError&) {
  } catch (const std::bad_alloc&) {
  }
}

int NormalExit(RunState& state) {
  RunContext& context = state.context;
  if (context.ErrorCount > 0) {
    context.Log(Num(context.ErrorCount) + " recoverable errors encountered");
    context.Screen(Num(context.ErrorCount) +
                   " recoverable errors encountered.");
  }
  if (state.table.Count() >= 1) {
    const std::string line =
        Num(state.table.Count()) + " files with attachments processed.";
    context.Log(line);
    context.Screen(line);
  }
  const std::string count_line =
      Num(context.MessageCount) +
      " messages (with or without attachments) processed.";
  context.Log(count_line);
  context.Screen(count_line);
  for (int entry = 1; entry <= state.table.Count(); ++entry)
    context.Log(state.table.SummaryRow(entry));
  context.Log(" Finished running ATTXFER.  Normal exit.");
  context.Screen("Finished running ATTXFER.  Normal exit.");
  context.Log("CLOSE #9");
  context.channels.Close(kLogChannel);
  const int flush_failure = FlushLogAndCloseJournal(state);
  if (context.HostFailures.empty() && flush_failure == 0) return 0;
  // Finished, but a command the host failed left mail for a later run, or
  // the log may not be on the disk: that is no success for whoever reads
  // only the status.
  std::string line;
  if (!context.HostFailures.empty()) {
    line = "attxfer: some mail stays in the spool for a later run: " +
           context::DescribeFailure(context.HostFailures.front());
    if (context.HostFailures.size() > 1) {
      line += " (and " + std::to_string(context.HostFailures.size() - 1) +
              " more failed commands)";
    }
    if (flush_failure != 0) line += "; the run log's flush failed too";
  } else {
    line = "attxfer: the flush of the run log failed: " +
           context::DescribeError(flush_failure);
  }
  context::StandardErrorLine(context.console, line + SeeTheLog(context));
  return kPartialStatus;
}

int ErrorExit(RunState& state) {
  RunContext& context = state.context;
  context.LogFailuresIgnored = true;
  if (state.work_folder_in_use) {
    // What of the message being rebuilt reached the spool leaves it again
    // (the message stays there, and the next run rebuilds it whole), and
    // the work folder keeps nothing of this run. A failure here must not
    // keep the error exit's own lines from the user.
    try {
      rebuild::WithdrawUnfinished(context, state.settings, state.table,
                                  state.rebuild);
      rebuild::FinishRemovals(context, state.rebuild);
      scan::RemoveRunFiles(context, state.settings, state.table,
                           state.work_files_before);
    } catch (const dos::DosError&) {
    } catch (const std::bad_alloc&) {
    }
  }
  LogQuietly(context,
             " There was some kind of error during processing of message "
             "attachments.");
  context.Screen(" ");
  context.Screen(
      "There was some kind of error during processing of message "
      "attachments.");
  context.Screen(" ");
  context.Screen(
      "Please ZIP the LOG file, the *.X and *.D file that caused this "
      "problem");
  context.Screen("and email to: " + context.SupportContactAddress);
  context.Screen(
      "along with anything else (explain) that you thing might be useful.");
  LogQuietly(context, "CLOSE #9");
  try {
    context.channels.Close(kLogChannel);
  } catch (const dos::DosError&) {
  }
  context.channels.CloseAll();
  FlushLogAndCloseJournal(state);
  const std::string reason = context.ExitReason.empty()
                                 ? "the run ended through the error exit"
                                 : context.ExitReason;
  context::StandardErrorLine(context.console,
                             "attxfer: " + reason + SeeTheLog(context));
  // A run that failed must not report success to its caller.
  return kErrorStatus;
}

}  // namespace run
