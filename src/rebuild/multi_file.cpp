/*
 * Picks unused sequence codes for new messages and writes each message's control file under the
 * matching name. ReserveSequenceCodes has to run before a message's first MultiFile call: it
 * checks candidate codes against the names in OriginalPath and stores the free ones in
 * RebuildState. Each MultiFile call then takes one, records it as the position the next
 * reservation continues from, and rewrites the control lines held since the message's first entry.
 */
#include "rebuild/multi_file.h"

#include <cstdint>
#include <set>
#include <stdexcept>

#include "rebuild/rebuild_steps.h"

namespace rebuild {

namespace {

constexpr int kLetters = 26;
constexpr int kBlocks = 99;  // C01 to C99
// High counts start at 0, so 99 blocks of 26 end at 2573, which fits the int16_t casts in
// AdvanceSequence.
constexpr int kLastHigh = kBlocks * kLetters - 1;

// The OPEN and CLOSE log lines spell these numbers out as text, so both have to change together.
constexpr int kControlChannel = 5;
constexpr int kNewControlChannel = 4;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

// The codes whose "0" name has a data or control file in OriginalPath.
std::set<std::string> CodesInUse(context::RunContext& context,
                                 const std::string& original_path) {
  std::set<std::string> codes;
  for (const std::string& host_path :
       context.paths.Match(InFolder(original_path, "0C*.?"))) {
    std::size_t slash = host_path.rfind('/');
    std::string name = UpperAscii(
        slash == std::string::npos ? host_path : host_path.substr(slash + 1));
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    std::string ext = name.substr(dot + 1);
    if (ext != "D" && ext != "X") continue;
    // In 0C01AB.D the dot is at index 6, so five characters from index 1 give C01AB, the
    // upper-case form FormatSequenceCode returns. A longer name is stored too but equals no code.
    codes.insert(name.substr(1, dot - 1));
  }
  return codes;
}

}  // namespace

bool AdvanceSequence(SequencePosition& position) {
  int high = position.high;
  int low = position.low + 1;
  // From {0, 26} low becomes 27 and carries to {1, 1}, so C01AZ is followed by C01BA.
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
  // {27, 3} gives block 2, then B for remainder 1 and C for '@' + 3: C02BC. Low counts from 1, so
  // the starting position {0, 0} must be advanced before it is formatted.
  const int block = 1 + position.high / kLetters;
  std::string code = "C";
  code += static_cast<char>('0' + block / 10);
  code += static_cast<char>('0' + block % 10);
  code += static_cast<char>('A' + position.high % kLetters);
  code += static_cast<char>('@' + position.low);
  return code;
}

bool ReserveSequenceCodes(context::RunContext& context,
                          const config::Settings& settings, int count,
                          RebuildState& state) {
  // Cleared first, so that a failed reservation leaves no earlier codes for MultiFile to take.
  state.ReservedCodes.clear();
  state.NextReservedCode = 0;
  const std::set<std::string> in_use =
      CodesInUse(context, settings.OriginalPath);
  std::vector<SequencePosition> codes;
  // The search moves a copy and leaves the state's position to MultiFile, so codes reserved but
  // not taken can be found again. From {0, 0}, with C01AA in use and a count of 2, it yields C01AB
  // and C01AC.
  SequencePosition position{state.SeqHigh, state.SeqLow};
  while (static_cast<int>(codes.size()) < count) {
    if (!AdvanceSequence(position)) return false;
    if (in_use.count(FormatSequenceCode(position)) == 0) {
      codes.push_back(position);
    }
  }
  state.ReservedCodes = std::move(codes);
  return true;
}

void RewriteControlLines(std::vector<std::string>& lines,
                         const std::string& code) {
  if (lines.size() < 3) lines.resize(3);
  // A first line of 20 characters gives k = 11: a longer line is cut to 15 and ends at 20 with the
  // code. The same cut removes the code added for the previous entry.
  const std::size_t k = lines[0].size() >= 10 ? lines[0].size() - 9 : 0;
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    if (lines[i].size() > k + 4) lines[i].resize(k + 4);
    lines[i] += code;
  }
}

void WriteControlFile(context::RunContext& context,
                      const config::Settings& settings,
                      const std::vector<std::string>& lines,
                      const std::string& line5_suffix) {
  const std::string path =
      InFolder(settings.WorkPath, context.MessageName + ".x");
  context.Log("OPEN #4: " + path + " for output as #4");
  context.channels.OpenOutput(kNewControlChannel, path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Index 4 is the fifth line as read, even when an earlier empty line was skipped and it is
    // written as the fourth.
    if (i == 4 && !line5_suffix.empty()) {
      context.channels.WriteLine(kNewControlChannel, lines[i] + line5_suffix);
    } else {
      context.channels.WriteLine(kNewControlChannel, lines[i]);
    }
  }
  context.Log("CLOSE #4");
  context.channels.Close(kNewControlChannel);
}

void MultiFile(context::RunContext& context, const config::Settings& settings,
               const scan::AttachmentTable& table, RebuildState& state) {
  if (IsFirstEntryOfMessage(table, context.CurrentEntry)) {
    state.ControlLines.clear();
    const std::string control =
        InFolder(settings.WorkPath, context.MessageName + ".x");
    LogAndRun(context, "unix2dos.com " + control);
    context.CurrentFile = context.MessageName;
    context.Log("OPEN #5: " + control + " for input as #5");
    context.channels.OpenInput(kControlChannel, control);
    context.Log(" Start reading each line of file: " + control);
    while (!context.channels.Eof(kControlChannel)) {
      state.ControlLines.push_back(context.channels.ReadLine(kControlChannel));
    }
    context.Log("CLOSE #5");
    context.channels.Close(kControlChannel);
    LogAndRun(context, "dos2unix.com " + control);
    context.Log(" Finished reading each line of file: " + control);
    state.OldMessageName = context.MessageName;
  }

  // One code is used up per call, so a message needs as many reserved as it has entries.
  if (state.NextReservedCode >= state.ReservedCodes.size()) {
    throw std::logic_error("MultiFile: no sequence code reserved for entry " +
                           std::to_string(context.CurrentEntry));
  }
  const SequencePosition position =
      state.ReservedCodes[state.NextReservedCode++];
  state.SeqHigh = position.high;
  state.SeqLow = position.low;
  state.SequenceCode = FormatSequenceCode(position);
  // This also guarantees at least three lines, so index 0 exists below even when the control file
  // was empty.
  RewriteControlLines(state.ControlLines, state.SequenceCode);
  // Must follow the first-entry block, which still needs the old name, and precede
  // WriteControlFile, which builds its path from the new one.
  context.MessageName = "0" + state.SequenceCode;

  WriteControlFile(context, settings, state.ControlLines, "");
  const std::string new_control =
      InFolder(settings.WorkPath, context.MessageName + ".x");
  if (state.ControlLines[0].empty()) LogAndRun(context, "del " + new_control);
  LogAndRun(context, "dos2unix.com " + new_control);
}

}  // namespace rebuild
