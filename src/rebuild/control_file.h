// MultiFile: every entry's new message gets a control file made from its
// message's control file, whose lines 2 and 3 end in the new message's
// sequence code (sequence_codes.h), under the new name in WorkPath.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "context/run_context.h"
#include "rebuild/rebuild.h"
#include "scan/attachment_table.h"

namespace rebuild {

// Rewrites lines 2 and 3 of `lines` for `code`: each keeps its first K + 4
// characters (K: the length of line 1 from its tenth character on, 0 when
// shorter) and gets `code` appended. Lines missing up to line 3 are added
// empty first.
void RewriteControlLines(std::vector<std::string>& lines,
                         const std::string& code);

// Writes the non-empty `lines` as WorkPath\MessageName.x (channel 4, with its
// OPEN and CLOSE log lines); `line5_suffix` is appended to a non-empty line
// 5. Throws the channel's errors.
void WriteControlFile(context::RunContext& context,
                      const config::Settings& settings,
                      const std::vector<std::string>& lines,
                      const std::string& line5_suffix);

// For entry context.CurrentEntry: at a message's first entry reads its
// control file WorkPath\MessageName.x into ControlLines (CurrentFile is set
// to MessageName first, so a missing file, 53, is the trap's missing control
// file); then takes the next reserved code, names the new message
// (context.MessageName) and writes its control file in WorkPath, or none when
// line 1 is empty. Throws the channels' errors.
void MultiFile(context::RunContext& context, const config::Settings& settings,
               const scan::AttachmentTable& table, RebuildState& state);

}  // namespace rebuild
