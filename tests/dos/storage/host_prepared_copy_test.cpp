// Copies the host begins ahead (PrepareCopy: a large message's backup,
// begun beside its rebuild) end as the copy that is asked for, or not at
// all, and leave no hidden file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dos/host_paths.h"
#include "dos/host_platform.h"
#include "support/command_copy.h"
#include "support/host_programs.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace dos {
namespace {

using testing_support::TempFolder;

using testing_support::CopyAsTheCommandDoes;

std::size_t HiddenFiles(const TempFolder& folder, const std::string& dir) {
  const std::vector<std::string> files = folder.Files(dir);
  return static_cast<std::size_t>(std::count_if(
      files.begin(), files.end(),
      [](const std::string& name) { return name.starts_with(".attxfer-"); }));
}

// The copy begun ahead is the one asked for (its hidden file takes the new
// file's place); one whose source changed in between is dropped and the
// file copied as it is now; a small file is not begun ahead; and one never
// asked for is gone with the file system.
TEST(HostPreparedCopyTest, ACopyBegunAheadEndsAsTheCopyAskedFor) {
  ATTXFER_SKIP_ON_WINDOWS(
      "the Windows host begins no copy ahead (PrepareCopy is a hint it "
      "leaves)");
  TempFolder folder;
  folder.MakeFolder("spool");
  folder.MakeFolder("backup");
  const std::string big = testing_support::RandomBytes(3 << 20, 7);
  for (const char* name : {"a.d", "b.d", "c.d"})
    folder.Write(std::string("spool/") + name, big);
  folder.Write("spool/s.x", "small");
  const std::string spool = (folder.path() / "spool").string();
  const std::string backup = (folder.path() / "backup").string();
  {
    HostFileSystem fs;
    for (const char* name : {"a.d", "b.d", "c.d", "s.x"}) {
      fs.PrepareCopy(JoinHostPath(spool, name), backup);
    }
    EXPECT_EQ(3u, HiddenFiles(folder, "backup"));
    folder.Write("spool/b.d", "changed since");
    for (const char* name : {"a.d", "b.d", "s.x"}) {
      CopyAsTheCommandDoes(fs, JoinHostPath(spool, name),
                           JoinHostPath(backup, name));
    }
    EXPECT_TRUE(folder.Read("backup/a.d") == big);
    EXPECT_EQ("changed since", folder.Read("backup/b.d"));
    EXPECT_EQ("small", folder.Read("backup/s.x"));
    // Only c.d's is left: a.d's became the copy, b.d's was dropped.
    EXPECT_EQ(1u, HiddenFiles(folder, "backup"));
  }
  EXPECT_EQ((std::vector<std::string>{"a.d", "b.d", "s.x"}),
            folder.Files("backup"));
}

}  // namespace
}  // namespace dos
