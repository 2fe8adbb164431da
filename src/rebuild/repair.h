// What an interrupted run (killed, or cut short by a power failure) left in
// the three folders is put right before the intake, on the word of its
// journal (run_journal.h) and of nothing else: a file is removed only when
// the journal shows that a run made it, whatever its name or content.
// - A new message the journal says a run was making ("make") and never
//   says was made whole ("made": the run was killed between its two
//   renames, or the power failed before the disk got its bytes) goes; so
//   does one the journal only planned whose files are all empty. Its entry
//   is made again.
// - A new message with its "made" line stands whole: its entry counts as
//   delivered while its original is still as the journal's "begin" line
//   found it, and the run delivers only the other entries of that message
//   (the scan finds the same entries in the same order). A message all of
//   whose new messages stand whole is only backed up and removed, not
//   rebuilt.
//   A message whose files are still the files the journal's "begin" line
//   found (the same identities) but were written to since (a data file
//   still being written when that run read it) has its new messages made
//   of bytes it no longer holds: they leave the spool, logged, and the
//   message is rebuilt whole from what it holds now. (Where another file
//   took the name, they are the only copy of the message they came from,
//   and stay.) A change after the repair, before the intake reads the
//   message, is found at its first entry: InheritedMessage keeps the
//   "begin" line's stamps for the intake's to be compared with.
// - An empty backup copy of a planned original still in the spool goes.
// - A lone file of an original whose removal the journal shows under way
//   goes, when it is the file that was backed up (size, time, identity)
//   and the backup holds it byte for byte.
// - Temporary files (a copy under way: the hidden ".attxfer-...tmp" names
//   only the program makes) go, in the spool, the work and the backup
//   folder.
// Each removal is in the run log; a folder with nothing to put right gets no
// line. Without a journal (none was left, or the power failed before its
// first line reached the disk) nothing is removed but temporary files: the
// run then rebuilds what it finds, as one whose journal is lost must.
// Then this run's journal is opened: appended to when an interrupted run
// left one (its lines are still needed until everything in it is
// settled), else begun anew.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "context/run_context.h"
#include "rebuild/rebuild.h"

namespace rebuild {

// Before the work folder is held in memory (the journal must be a file of
// the host's). Fills state.Inherited. Throws the log's errors and 76 for a
// folder that vanished.
void RepairInterruptedRun(context::RunContext& context,
                          const config::Settings& settings,
                          RebuildState& state);

// The new messages `codes` an interrupted run made of message `message`'s
// files before `file` (the name the host gives it) was written to leave
// the spool, logged. Throws the log's errors.
void WithdrawStalePairs(context::RunContext& context,
                        const config::Settings& settings,
                        const std::string& message, const std::string& file,
                        const std::vector<std::string>& codes);

}  // namespace rebuild
