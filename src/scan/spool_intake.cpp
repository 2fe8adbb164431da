#include "scan/spool_intake.h"

#include <string>

#include "dos/run_files.h"

namespace scan {

using context::InFolder;
using dos::run_files::kListingChannel;
using dos::run_files::kListingFile;
using dos::run_files::kMessageListFile;
using dos::run_files::kMessageListOutChannel;

void CollectSpoolFiles(context::RunContext& context,
                       const config::Settings& settings) {
  const std::string& work = settings.WorkPath;
  context.ShowBanner();
  context.Log(
      " Look to see if there was any incoming e-mail messages from the ISP.");
  context.Screen("Look in work directory for files to process.");

  // "0*.?" takes the data and the control file of every spool pair and
  // nothing with a longer extension.
  const std::string listing = InFolder(work, kListingFile);
  context.Command("copy " + InFolder(settings.OriginalPath, "0*.? ") + work);
  context.Command("dir " + InFolder(work, "*.d > ") + listing);

  context.OpenInput(kListingChannel, listing);
  context.OpenOutput(kMessageListOutChannel, InFolder(work, kMessageListFile));
  // Only file lines of the listing begin with a name; spool names begin
  // with "0", so header and summary lines never reach the list.
  while (!context.channels.Eof(kListingChannel)) {
    std::string line = context.channels.ReadLine(kListingChannel);
    if (line.size() > 6) line.resize(6);
    if (!line.empty() && line[0] == '0') {
      context.channels.WriteLine(kMessageListOutChannel, line);
    }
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
