// The configuration stage on any attxfer.cfg, over an in-memory drive whose
// folders are known: it reads the items, probes the three folders and
// refuses two that are one folder. Its verdict is checked against an
// oracle written here from the path rules alone (drive letter, "\" and "/",
// "." and "..", trailing dots, case): a configuration accepted has three
// folders the oracle tells apart, and one refused as "the same folder"
// names exactly the pairs the oracle finds equal, in order. Either way no
// file but the probe's comes or goes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "context/run_context.h"
#include "dos/ascii_case.h"
#include "dos/channels.h"
#include "dos/commands/interpreter.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/platform.h"
#include "fuzz_support.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace {

using fuzzing::Check;

// Drive roots: D: is C: again, E: is C:\WORK.
const std::map<char, std::string> kDrives = {
    {'C', "c"}, {'D', "c"}, {'E', "c/WORK"}};
const char* const kFolders[] = {"c/SPOOL", "c/WORK", "c/BACKUP", "c/WORK/SUB",
                                "c/SPOOL/IN"};

// The host folder a configured folder names, upper-cased, or nullopt when
// it names none of the drive's folders.
std::optional<std::string> OracleFolder(const std::string& item) {
  if (item.size() < 2 || item[1] != ':') return std::nullopt;
  auto drive = kDrives.find(dos::UpperAsciiChar(item[0]));
  if (drive == kDrives.end()) return std::nullopt;
  std::vector<std::string> names;
  std::string name;
  const std::string rest = item.substr(2) + "\\";
  for (char c : rest) {
    if (c != '\\' && c != '/') {
      name += c;
      continue;
    }
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      while (!name.empty() && name.back() == '.') name.pop_back();
      if (name.empty()) return std::nullopt;  // a name of dots only
      names.push_back(dos::UpperAsciiCopy(name));
    }
    name.clear();
  }
  std::string folder = dos::UpperAsciiCopy(drive->second);
  for (const std::string& part : names) folder += "/" + part;
  std::set<std::string> known = {"C"};
  for (const char* f : kFolders) known.insert(dos::UpperAsciiCopy(f));
  if (known.count(folder) == 0) return std::nullopt;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string config(reinterpret_cast<const char*>(data), size);
  testing_support::MemoryFileSystem fs;
  for (const char* folder : kFolders) fs.AddDirectory(folder);
  fs.AddFile("attxfer.cfg", config);
  dos::DosPaths paths(fs, dos::DriveMap(kDrives.begin(), kDrives.end()), ".");
  dos::Channels channels(paths);
  testing_support::NullConsole console;
  dos::Interpreter interpreter(paths, console);
  dos::RegisterStandardCommands(interpreter);
  context::RunContext context(paths, channels, interpreter, console);
  channels.OpenOutput(dos::run_files::kLogChannel, "run.log");
  const std::map<std::string, std::string> before = fs.Files("c");

  config::Settings settings;
  enum class Outcome { kAccepted, kRefused, kOther } outcome = Outcome::kOther;
  try {
    config::ReadConfiguration(context, settings);
    try {
      config::CheckDirectories(context, settings);
      outcome = Outcome::kAccepted;
    } catch (const context::ErrorExitSignal&) {
      // The directory checks end so only for folders that are one.
      outcome = Outcome::kRefused;
    }
  } catch (const context::ErrorExitSignal&) {
  } catch (const dos::DosError&) {
  }
  channels.Flush(dos::run_files::kLogChannel);
  // A probe's "del" can fail unnoticed (a folder written with a blank
  // splits its command line), leaving an empty junk.txt, as it always did.
  std::map<std::string, std::string> after = fs.Files("c");
  std::erase_if(after, [](const auto& file) {
    return file.first.ends_with("/junk.txt") && file.second.empty();
  });
  Check(after == before, "the configuration stage touches no other file");

  if (outcome == Outcome::kOther) return 0;
  struct Folder {
    const char* label;
    const std::string& path;
  };
  const Folder folders[] = {{"OriginalPath", settings.OriginalPath},
                            {"WorkPath", settings.WorkPath},
                            {"BackupPath", settings.BackupPath}};
  std::string oracle[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> folder = OracleFolder(folders[i].path);
    Check(folder.has_value(), "a folder that passed its probe exists",
          folders[i].path);
    oracle[i] = *folder;
  }
  std::vector<std::string> equal_pairs;
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (oracle[i] == oracle[j]) {
        equal_pairs.push_back(std::string(" ERROR: ") + folders[i].label +
                              " '" + folders[i].path + "' and " +
                              folders[j].label + " '" + folders[j].path +
                              "' are the same folder.");
      }
    }
  }
  // The folders may hold CR LF themselves (a quoted item), so the lines are
  // looked for as one block.
  std::string block = "\r\n";
  for (const std::string& line : equal_pairs) block += line + "\r\n";
  block +=
      " The spool, work and backup folders must be three different "
      "folders.\r\n";
  const std::string log = fs.FileBytes("run.log");
  if (outcome == Outcome::kAccepted) {
    Check(equal_pairs.empty(), "an accepted configuration has three folders",
          equal_pairs.empty() ? "" : equal_pairs.front());
  } else {
    Check(!equal_pairs.empty(),
          "a refused configuration has two folders in one", context.ExitReason);
    Check(log.ends_with(block),
          "the log ends naming exactly the pairs that are one folder");
  }
  return 0;
}
