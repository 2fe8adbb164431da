#include "rebuild/sequence_codes.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/host_paths.h"
#include "dos/wildcard.h"

namespace rebuild {

using context::InFolder;

namespace {

constexpr int kLetters = 26;
constexpr int kBlocks = 99;  // C01 to C99
constexpr int kLastHigh = kBlocks * kLetters - 1;

// Whether a spool entry that "NAME.?" matches (as DosPaths::Match takes
// it) is the data or control file of NAME.
bool IsDataOrControlFile(const std::string& host_path) {
  const std::string name = dos::UpperAsciiCopy(dos::HostBaseName(host_path));
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  return ext == "D" || ext == "X";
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

FreeCodes::FreeCodes(context::RunContext& context,
                     const config::Settings& settings)
    : context_(context), original_path_(settings.OriginalPath) {
  try {
    folder_ = context.paths.Directory(original_path_);
  } catch (const dos::DosError&) {
    // Each code is then asked by its whole path, which fails as it did.
  }
}

bool FreeCodes::InUse(SequencePosition position) {
  const std::string pattern = NewMessageName(position) + ".?";
  if (!folder_) {
    for (const std::string& path :
         context_.paths.Match(InFolder(original_path_, pattern))) {
      if (IsDataOrControlFile(path)) return true;
    }
    return false;
  }
  // What DosPaths::Match of the whole path takes from the same listing:
  // files (not folders, nor special files on a drive) with 8.3 names that
  // the pattern matches.
  const bool on_drive = original_path_.size() >= 2 && original_path_[1] == ':';
  const dos::WildcardPattern compiled(pattern);
  for (const dos::DirEntry& entry : context_.paths.fs().ListPrefix(
           *folder_, dos::WildcardFixedPrefix(pattern))) {
    if (entry.is_directory || (on_drive && entry.is_special) ||
        !compiled.Matches(entry.name) || !dos::IsShortName(entry.name)) {
      continue;
    }
    if (IsDataOrControlFile(entry.name)) return true;
  }
  return false;
}

bool FreeCodes::Advance(SequencePosition& position) {
  SequencePosition next = position;
  do {
    if (!AdvanceSequence(next)) return false;
  } while (InUse(next));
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
  FreeCodes free(context, settings);
  while (static_cast<int>(codes.size()) < count) {
    if (!free.Advance(position)) return false;
    codes.push_back(position);
  }
  state.ReservedCodes = std::move(codes);
  return true;
}

}  // namespace rebuild
