// The names of the new messages: "0" and a sequence code. The codes run
// C01AA, C01AB, ... C01ZZ, then C02AA ... C99ZZ. A code whose "0" name
// already has a ".d" or ".x" in OriginalPath is passed over, so a new
// message never replaces mail still waiting there. A message gets the codes
// for all its entries at its first entry, before anything of it is built,
// or none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "context/run_context.h"
#include "rebuild/rebuild.h"

namespace rebuild {

// Moves `position` to the next code: the low letter runs A to Z, and when it
// wraps the high count goes up (26 high counts make one "Cnn" block). A run
// starts at {0, 0}, before the first code. Returns false, leaving `position`
// alone, when the next code would be beyond C99ZZ.
bool AdvanceSequence(SequencePosition& position);

// The five-character code of a position: "C", the block number 01 to 99, and
// two capital letters ({0, 1} is "C01AA", {26, 1} is "C02AA").
std::string FormatSequenceCode(SequencePosition position);

// A new message's name: "0" and the position's code ("0C01AA"). The one
// place that makes it; ParseNewMessageName is the one that reads it back.
std::string NewMessageName(SequencePosition position);

// The position whose NewMessageName is `name` exactly (as this program
// writes it: upper case); nullopt for any other text.
std::optional<SequencePosition> ParseNewMessageName(std::string_view name);

// The codes whose names have no data or control file in OriginalPath, one
// after another. The folder is looked up once, and each code asked of its
// listing: a run looks up a code for every new message and hundreds ahead
// of them for its journal, and a lookup of the whole path for each was a
// twentieth of what a run over one message computed.
class FreeCodes {
 public:
  FreeCodes(context::RunContext& context, const config::Settings& settings);

  // Moves `position` to the next free code. Returns false, leaving
  // `position` alone, when none is left before C99ZZ. Throws 76 when
  // OriginalPath does not exist.
  bool Advance(SequencePosition& position);

 private:
  bool InUse(SequencePosition position);

  context::RunContext& context_;
  std::string original_path_;
  std::optional<std::string> folder_;  // its host folder, once found
};

// Finds `count` free codes after the state's current position (looking
// each code up in OriginalPath) and keeps them in state.ReservedCodes. Returns
// false, reserving nothing, when fewer are left before C99ZZ. Throws 76 when
// OriginalPath does not exist.
bool ReserveSequenceCodes(context::RunContext& context,
                          const config::Settings& settings, int count,
                          RebuildState& state);

}  // namespace rebuild
