// Whole runs as a small office's administrator meets them: from cron, with
// a configuration saved by Notepad, with the dry run before the real one,
// and with logs that grep and less can read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;
using testing_support::ControlFile;
using testing_support::MimeMessage;

// A message whose one attachment is in a transfer encoding the decoder does
// not know: the decoder, the encoder and the run's recovery all have
// something to say about it.
std::string UndecodableMessage() {
  std::string data =
      MimeMessage("binhex", "See the file.\n",
                  {{"photo.hqx", "application/mac-binhex40", "xyz"}});
  const std::string base64 = "Content-Transfer-Encoding: base64";
  data.replace(data.rfind(base64), base64.size(),
               "Content-Transfer-Encoding: x-binhex");
  return data;
}

// The usual cron line sends standard output away and mails whatever reaches
// standard error: a run that ends well must leave it empty, whatever the
// built-in commands said. They say it on the screen, as on DOS.
TEST(AdministratorTest, ARunThatEndsWellLeavesStandardErrorEmpty) {
  struct Case {
    const char* name;
    bool undecodable;  // else an empty spool
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"empty spool", false, {"File not found", "File not found"}},
      {"undecodable part",
       true,
       {"Unknown transfer encoding, not decoded: photo.hqx",
        "Unknown transfer encoding, not decoded: photo.hqx",
        "uuenview: cannot open C:\\WORK\\photo.hqx: no such file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    if (c.undecodable) {
      folder.Write("c/SPOOL/0AAAA1.d", UndecodableMessage());
      folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    }
    // As cron runs it: through the shell, standard output to /dev/null.
    const e2e::RunResult cron = testing_support::RunProgram(
        {"sh", "-c", "exec \"$0\" -C \"$1\" > /dev/null", ATTXFER_BINARY,
         folder.path().string()},
        folder.path());
    EXPECT_EQ(cron.status, 0) << cron.err;
    EXPECT_EQ(cron.err, "");

    // The same run again, its screen kept: the messages are there.
    TempFolder again;
    again.StandardLayout();
    if (c.undecodable) {
      again.Write("c/SPOOL/0AAAA1.d", UndecodableMessage());
      again.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    }
    const e2e::RunResult r = again.Run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> screen = SplitLines(r.out, false);
    std::vector<std::string> shown;
    for (const std::string& line : screen) {
      if (std::find(c.messages.begin(), c.messages.end(), line) !=
          c.messages.end()) {
        shown.push_back(line);
      }
    }
    EXPECT_EQ(shown, c.messages) << r.out;
  }
}

}  // namespace
