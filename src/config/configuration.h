// The configuration stage: reads "attxfer.cfg" from the current folder (the
// three folders and the notification address, one item each), then proves
// that each folder exists and can be written by creating and deleting
// "junk.txt" in it, and that they are three different folders. Any fault
// ends the run before a spool file is touched:
// through context::ErrorExitSignal for a bad item, or a dos::DosError for the
// error trap (missing file, missing folder, read past the end).
#pragma once

#include "config/settings.h"
#include "context/run_context.h"

namespace config {

// Sets OriginalPath, WorkPath, BackupPath and NotifyAddress.
void ReadConfiguration(context::RunContext& context, Settings& settings);

// Probes OriginalPath, WorkPath and BackupPath in this order, then refuses
// (an error line for each pair, then context::ErrorExitSignal) any two of
// them that name one host folder.
void CheckDirectories(context::RunContext& context, Settings& settings);

// Probes settings.TestPath.
void ProbeDirectory(context::RunContext& context, Settings& settings);

}  // namespace config
