// The backup folder keeps every original as it arrived, also when spool
// names come round again: a later message with an earlier one's spool name
// would otherwise replace that earlier backup, and parts that are not
// rebuilt (an HTML part, say) live only there. Before a message's backup is
// made, an earlier pair of its name that differs from it is renamed, each
// file to its extension letter and the lowest free two-digit number
// ("0A0001.d" becomes "0A0001.d01", then "0A0001.d02" for the next one),
// by logged "ren" commands. docs/formats.md describes the form.
#pragma once

#include <functional>
#include <string>

#include "config/settings.h"
#include "context/run_context.h"
#include "dos/storage/file_system.h"

namespace rebuild {

// Prepares BackupPath for the backup of message `name` (its pair in
// OriginalPath): when a file of that name there differs from the message's
// file of the same name, or the message has no such file, every file of
// that name is kept under its numbered name first (logged). Returns false,
// having logged why, when the backup cannot be made without losing or
// following something: a file of that name in BackupPath that is no
// regular file (left alone), no number left, or a "ren" the host failed;
// the message is then not rebuilt; also when `before_change`, asked right
// before the first "ren" (the journal's plan must be on the disk before
// the backup folder changes), answers false (having logged why). Throws
// the log's errors and those of reading the files it compares.
bool MakeRoomForBackup(context::RunContext& context,
                       const config::Settings& settings,
                       const std::string& name,
                       const std::function<bool()>& before_change);

}  // namespace rebuild
