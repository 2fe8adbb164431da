// The configuration stage: reads "attxfer.cfg" from the current folder (the
// three folders and the notification address, one item each), then proves
// that each folder exists and can be written by creating and deleting
// "junk.txt" in it, and that they are three different folders. Any fault
// ends the run before a spool file is touched:
// through context::ErrorExitSignal for a bad item, or a dos::DosError for the
// error trap (missing file, missing folder, read past the end).
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "context/run_context.h"
#include "dos/dos_paths.h"

namespace config {

// Sets OriginalPath, WorkPath, BackupPath and NotifyAddress.
void ReadConfiguration(context::RunContext& context, Settings& settings);

// Probes OriginalPath, WorkPath and BackupPath in this order, then refuses
// (an error line for each pair, then context::ErrorExitSignal) any two of
// them that name one host folder.
void CheckDirectories(context::RunContext& context, Settings& settings);

// The spool and the backup folder that attxfer.cfg names (its first and
// third items, read by the same item rules), for the run to lock before it
// writes anything, even its log. Nothing is logged or shown. A missing
// file, an item that is no folder with a drive letter, or any failure
// gives fewer: the configuration stage then reports the fault as ever.
std::vector<std::string> FoldersToLock(dos::DosPaths& paths);

// Probes settings.TestPath.
void ProbeDirectory(context::RunContext& context, Settings& settings);

}  // namespace config
