// MultiFile: every entry's new message gets a name of its own, "0" and the
// next free SequenceCode, and a control file made from its message's control
// file, whose lines 2 and 3 end in the sequence code.
//
// The codes run C01AA, C01AB, ... C01ZZ, then C02AA ... C99ZZ. A code whose
// "0" name already has a ".d" or ".x" in OriginalPath is passed over, so a
// new message never replaces mail still waiting there. A message gets the
// codes for all its entries at its first entry, before anything of it is
// built, or none.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "rebuild/rebuild.h"
#include "context/run_context.h"
#include "scan/attachment_table.h"

namespace rebuild {

// Moves `position` to the next code: the low letter runs A to Z, and when it
// wraps the high count goes up (26 high counts make one "Cnn" block). A run
// starts at {0, 0}, before the first code. Returns false, leaving `position`
// alone, when the next code would be beyond C99ZZ.
bool AdvanceSequence(SequencePosition& position);

// The five-character code of a position: "C", the block number 01 to 99, and
// two capital letters ({0, 1} is "C01AA", {26, 1} is "C02AA").
std::string FormatSequenceCode(SequencePosition position);

// Finds `count` free codes after the state's current position (listing
// OriginalPath once) and keeps them in state.ReservedCodes. Returns false,
// reserving nothing, when fewer are left before C99ZZ. Throws 76 when
// OriginalPath does not exist.
bool ReserveSequenceCodes(context::RunContext& context,
                          const config::Settings& settings, int count,
                          RebuildState& state);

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
