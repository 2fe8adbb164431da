#include "scan/spool_intake.h"

#include <string>

namespace scan {

void CollectSpoolFiles(context::RunContext& context,
                       const config::Settings& settings) {
  const std::string& work = settings.WorkPath;
  context.ShowBanner();
  context.Log(
      " Look to see if there was any incoming e-mail messages from the ISP.");
  context.Screen("Look in work directory for files to process.");

  // "0*.?" takes the data and the control file of every spool pair and
  // nothing with a longer extension.
  context.Command("copy " + settings.OriginalPath + "\\0*.? " + work);
  context.Command("dir " + work + "\\*.d > " + work + "\\dfiles.txt");

  context.Log("OPEN #1: " + work + "\\dfiles.txt for input as #1");
  context.channels.OpenInput(1, work + "\\dfiles.txt");
  context.Log("OPEN #2: " + work + "\\zfiles.txt for output as #2");
  context.channels.OpenOutput(2, work + "\\zfiles.txt");
  // Only file lines of the listing begin with a name; spool names begin
  // with "0", so header and summary lines never reach the list.
  while (!context.channels.Eof(1)) {
    std::string line = context.channels.ReadLine(1);
    if (line.size() > 6) line.resize(6);
    if (!line.empty() && line[0] == '0') context.channels.WriteLine(2, line);
  }
  context.Log("CLOSE #2");
  context.channels.Close(2);
  context.Log("CLOSE #1");
  context.channels.Close(1);

  context.Command("del " + work + "\\dfiles.txt");
  context.Log(
      " Finished looking to see if there were any incoming e-mail messages "
      "from the ISP.");
  context.ShowBanner();
}

}  // namespace scan
