// The three folders of the configuration as hostile configurations give
// them: two that name one host folder are refused before anything is
// touched, however they are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;

// The classic run took a work folder that was the spool for a work folder:
// the spool ended empty, a message without attachments in no backup; a
// backup folder that was the spool deleted the originals with no backup; a
// work folder that was the backup folder deleted the backups as work copies.
TEST(FoldersTest, TwoFoldersThatAreOneAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* name;
    std::string spool, work, backup;
    std::map<std::string, std::string> env;
    std::vector<std::string> errors;  // the log's ERROR lines
  };
  const Case cases[] = {
      {"work is the spool",
       "C:\\SPOOL",
       "C:\\SPOOL",
       "C:\\BACKUP",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'C:\\SPOOL' are the "
        "same folder."}},
      {"through ..",
       "C:\\SPOOL",
       "C:\\WORK\\..\\SPOOL",
       "C:\\BACKUP",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'C:\\WORK\\..\\SPOOL' "
        "are the "
        "same folder."}},
      {"in another case",
       "C:\\SPOOL",
       "c:\\spool",
       "C:\\BACKUP",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'c:\\spool' are the "
        "same folder."}},
      {"with slashes",
       "C:\\SPOOL",
       "C:/SPOOL/",
       "C:\\BACKUP",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'C:/SPOOL/' are the "
        "same folder."}},
      {"backup is the spool",
       "C:\\SPOOL",
       "C:\\WORK",
       "C:\\SPOOL\\",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and BackupPath 'C:\\SPOOL\\' are the "
        "same "
        "folder."}},
      {"work is the backup, on another drive letter",
       "C:\\SPOOL",
       "D:\\BACKUP",
       "C:\\BACKUP",
       {{"ATTXFER_DRIVE_D", "c"}},
       {" ERROR: WorkPath 'D:\\BACKUP' and BackupPath 'C:\\BACKUP' are the "
        "same folder."}},
      {"through a link",
       "C:\\SPOOL",
       "C:\\LINK",
       "C:\\BACKUP",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'C:\\LINK' are the same "
        "folder."}},
      {"all three",
       "C:\\SPOOL",
       "C:\\SPOOL",
       "C:\\.\\SPOOL",
       {},
       {" ERROR: OriginalPath 'C:\\SPOOL' and WorkPath 'C:\\SPOOL' are the "
        "same folder.",
        " ERROR: OriginalPath 'C:\\SPOOL' and BackupPath 'C:\\.\\SPOOL' are "
        "the same "
        "folder.",
        " ERROR: WorkPath 'C:\\SPOOL' and BackupPath 'C:\\.\\SPOOL' are the "
        "same "
        "folder."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    if (e2e::kLinks) {
      std::filesystem::create_directory_symlink("SPOOL",
                                                folder.path() / "c" / "LINK");
    } else if (std::string(c.name) == "through a link") {
      continue;
    }
    folder.Write("attxfer.cfg", c.spool + "\r\n" + c.work + "\r\n" + c.backup +
                                    "\r\nuser@example.org\r\n");
    const std::vector<e2e::SpoolPair> spool = {
        e2e::PairWithAttachment("0AAAA1", "one.bin", 2000, 51),
        e2e::PlainPair("0AAAA2")};
    e2e::WritePairs(folder, spool);

    const e2e::RunResult r = folder.Run({}, c.env);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(e2e::LogLinesWith(folder, " ERROR: "), c.errors);
    EXPECT_EQ(
        e2e::LogLinesWith(folder,
                          " The spool, work and backup folders must be three "
                          "different folders.")
            .size(),
        1u);
    const std::vector<std::string> err = SplitLines(r.err, false);
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_EQ(err[0].rfind("attxfer: attxfer.cfg: ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(" are one folder ("), std::string::npos) << err[0];
    // Nothing touched: the spool as it was, nothing in the other folders.
    EXPECT_EQ(folder.Files("c/SPOOL"),
              (std::vector<std::string>{"0AAAA1.d", "0AAAA1.x", "0AAAA2.d",
                                        "0AAAA2.x"}));
    e2e::ExpectOriginalsKept(folder, spool, "c/SPOOL", "c/SPOOL");
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
    EXPECT_EQ(folder.Files("c/BACKUP"), std::vector<std::string>{});
  }
}

// Folders that only look alike are three folders.
TEST(FoldersTest, DifferentFoldersWrittenAlikeRun) {
  TempFolder folder;
  folder.StandardLayout();
  folder.MakeFolder("c/WORK/SPOOL");
  folder.Write(
      "attxfer.cfg",
      "C:\\SPOOL\r\nC:\\WORK\\SPOOL\r\nc:/backup/\r\nuser@example.org\r\n");
  const std::vector<e2e::SpoolPair> spool = {
      e2e::PairWithAttachment("0AAAA1", "one.bin", 2000, 52)};
  e2e::WritePairs(folder, spool);
  const e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, spool);
  e2e::ExpectDeliveredOnce(folder, spool);
}

}  // namespace
