// What an interrupted run (killed, or cut short by a power failure) left in
// the three folders is put right before the intake, so that nothing of it
// stays for good:
// - its temporary files (a copy under way) go, in the spool, the work and
//   the backup folder;
// - half a new pair in the spool goes: a new message's data file whose
//   control file still stands under its temporary name (the run was between
//   the two renames). Its original is still in the spool, since an original
//   leaves only once its new pairs are whole and on the disk, and this run
//   rebuilds it;
// - a new pair in the spool the disk never got the bytes of (the power
//   failed after it took its names: an empty file) goes, and so does an
//   empty backup copy of an original that is still in the spool; the
//   original is rebuilt and backed up again;
// - a lone file of an original pair in the spool goes when the backup folder
//   holds the pair and that file byte for byte (the run was between the two
//   removals of the pair).
// Each removal is in the run log; a folder with nothing to put right gets no
// line.
#pragma once

#include "config/settings.h"
#include "context/run_context.h"

namespace scan {

// Throws the log's errors and 76 for a folder that vanished.
void RepairInterruptedRun(context::RunContext& context,
                          const config::Settings& settings);

}  // namespace scan
