#include "rebuild/sequence_codes.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/host_paths.h"

namespace rebuild {

using context::InFolder;

namespace {

constexpr int kLetters = 26;
constexpr int kBlocks = 99;  // C01 to C99
constexpr int kLastHigh = kBlocks * kLetters - 1;

// Whether the code's "0" name has a data or control file in OriginalPath.
// Asked for each code tried rather than by listing every "0C" file: the
// spool fills with the run's own new messages, and a kept listing answers
// one name at once, where matching all of them for every message made the
// run slower with each message.
bool CodeInUse(context::RunContext& context, const std::string& original_path,
               SequencePosition position) {
  for (const std::string& host_path : context.paths.Match(
           InFolder(original_path, NewMessageName(position) + ".?"))) {
    const std::string name = dos::UpperAsciiCopy(dos::HostBaseName(host_path));
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    const std::string ext = name.substr(dot + 1);
    if (ext == "D" || ext == "X") return true;
  }
  return false;
}

}  // namespace

bool AdvanceSequence(SequencePosition& position) {
  int high = position.high;
  int low = position.low + 1;
  if (low > kLetters) {
    ++high;
    low -= kLetters;
  }
  if (high > kLastHigh) return false;
  position.high = static_cast<std::int16_t>(high);
  position.low = static_cast<std::int16_t>(low);
  return true;
}

std::string FormatSequenceCode(SequencePosition position) {
  const int block = 1 + position.high / kLetters;
  std::string code = "C";
  code += static_cast<char>('0' + block / 10);
  code += static_cast<char>('0' + block % 10);
  code += static_cast<char>('A' + position.high % kLetters);
  code += static_cast<char>('@' + position.low);
  return code;
}

std::string NewMessageName(SequencePosition position) {
  return "0" + FormatSequenceCode(position);
}

std::optional<SequencePosition> ParseNewMessageName(std::string_view name) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (name.size() != 6 || name[0] != '0' || name[1] != 'C' || !digit(name[2]) ||
      !digit(name[3]) || !letter(name[4]) || !letter(name[5])) {
    return std::nullopt;
  }
  const int block = (name[2] - '0') * 10 + (name[3] - '0');
  if (block < 1) return std::nullopt;
  SequencePosition position;
  position.high =
      static_cast<std::int16_t>((block - 1) * kLetters + (name[4] - 'A'));
  position.low = static_cast<std::int16_t>(name[5] - '@');
  // Only what FormatSequenceCode makes: the letter of the block's high
  // count and the block number must agree.
  if (NewMessageName(position) != name) return std::nullopt;
  return position;
}

bool AdvanceToFreeCode(context::RunContext& context,
                       const config::Settings& settings,
                       SequencePosition& position) {
  SequencePosition next = position;
  do {
    if (!AdvanceSequence(next)) return false;
  } while (CodeInUse(context, settings.OriginalPath, next));
  position = next;
  return true;
}

bool ReserveSequenceCodes(context::RunContext& context,
                          const config::Settings& settings, int count,
                          RebuildState& state) {
  state.ReservedCodes.clear();
  state.NextReservedCode = 0;
  std::vector<SequencePosition> codes;
  SequencePosition position{state.SeqHigh, state.SeqLow};
  while (static_cast<int>(codes.size()) < count) {
    if (!AdvanceToFreeCode(context, settings, position)) return false;
    codes.push_back(position);
  }
  state.ReservedCodes = std::move(codes);
  return true;
}

}  // namespace rebuild
