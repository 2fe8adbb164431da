#include "scan/spool_intake.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/host_paths.h"
#include "dos/run_files.h"

namespace scan {

using context::InFolder;
using dos::run_files::kListingChannel;
using dos::run_files::kListingFile;
using dos::run_files::kMessageListFile;
using dos::run_files::kMessageListOutChannel;

namespace {

// A spool name (its base, before the first dot) has six characters at most:
// the message list keeps the first six, so a longer one would make another
// message be handled twice.
constexpr std::size_t kSpoolNameWidth = 6;

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The spool names (bases, upper case) that the run leaves alone, each
// logged with its files and the reason: a pair with a file that is no
// regular file (a FIFO, whose opening would wait for ever, a device, a link
// out of the folder), names that differ only in case (DOS and the copy
// into WorkPath take them for one file, so one would never be rebuilt and
// the other rebuilt on every run), and a base longer than a spool name.
// What it names stays in OriginalPath as it is; its work copies are never
// listed, and leave WorkPath with the run's other work files.
std::set<std::string> LeaveAlone(context::RunContext& context,
                                 const config::Settings& settings) {
  const std::string pattern = InFolder(settings.OriginalPath, "0*.?");
  struct Base {
    std::vector<std::string> files;  // host names, as DOS paths show them
    std::string special;             // the first file that is no file
    bool twins = false;
  };
  std::map<std::string, Base> bases;
  std::set<std::string> names;  // upper case, to find twins
  auto add = [&](const std::string& host_path, bool special) {
    const std::string name(dos::HostBaseName(host_path));
    const std::string upper = dos::UpperAsciiCopy(name);
    Base& base = bases[upper.substr(0, upper.find('.'))];
    const std::string shown = InFolder(settings.OriginalPath, name);
    base.files.push_back(shown);
    if (special && base.special.empty()) base.special = shown;
    if (!names.insert(upper).second) base.twins = true;
  };
  for (const std::string& path : context.paths.Match(pattern)) add(path, false);
  for (const std::string& path : context.paths.MatchSpecial(pattern)) {
    add(path, true);
  }

  std::set<std::string> left_alone;
  for (auto& [name, base] : bases) {
    std::sort(base.files.begin(), base.files.end());
    std::string reason;
    if (!base.special.empty()) {
      reason = base.special + " is not a regular file";
    } else if (base.twins) {
      reason = "their names differ only in case";
    } else if (name.size() > kSpoolNameWidth) {
      reason = "a spool name has at most six characters";
    } else {
      continue;
    }
    context.Log(" Left in the incoming directory, not handled: " +
                Listed(base.files) + " (" + reason + ").");
    left_alone.insert(name);
  }
  return left_alone;
}

}  // namespace

void CollectSpoolFiles(context::RunContext& context,
                       const config::Settings& settings) {
  const std::string& work = settings.WorkPath;
  context.ShowBanner();
  context.Log(
      " Look to see if there was any incoming e-mail messages from the ISP.");
  context.Screen("Look in work directory for files to process.");
  const std::set<std::string> left_alone = LeaveAlone(context, settings);

  // "0*.?" takes the data and the control file of every spool pair and
  // nothing with a longer extension.
  const std::string listing = InFolder(work, kListingFile);
  context.Command("copy " + InFolder(settings.OriginalPath, "0*.? ") + work);
  context.Command("dir " + InFolder(work, "*.d > ") + listing);

  context.OpenInput(kListingChannel, listing);
  context.OpenOutput(kMessageListOutChannel, InFolder(work, kMessageListFile));
  // Only file lines of the listing begin with a name; spool names begin
  // with "0", so header and summary lines never reach the list. The name
  // stands in the first eight columns.
  while (!context.channels.Eof(kListingChannel)) {
    std::string line = context.channels.ReadLine(kListingChannel);
    const std::string base = line.substr(0, line.find(' '));
    if (line.size() > kSpoolNameWidth) line.resize(kSpoolNameWidth);
    if (line.empty() || line[0] != '0') continue;
    if (base.size() > kSpoolNameWidth ||
        left_alone.count(dos::UpperAsciiCopy(base)) != 0) {
      continue;
    }
    context.channels.WriteLine(kMessageListOutChannel, line);
  }
  context.Close(kMessageListOutChannel);
  context.Close(kListingChannel);

  context.Command("del " + listing);
  context.Log(
      " Finished looking to see if there were any incoming e-mail messages "
      "from the ISP.");
  context.ShowBanner();
}

}  // namespace scan
