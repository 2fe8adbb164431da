// Delivery takes a message out of the spool only when all its new messages
// are there and the backup holds it as it arrived; a copy that failed (disk
// full, access denied) must never cost the message.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/commands/interpreter.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using Files = std::map<std::string, std::string>;
using TextLines = std::vector<std::string>;

const std::string kMessage =
    "Subject: one\n\nContent-Type: image/png; name=\"a.png\"\n\nQUJD\n";

class FailingCopyTest : public RebuildTest {
 protected:
  FailingCopyTest() : builtins_(fixture_.paths, fixture_.console) {
    dos::RegisterBuiltinCommands(builtins_);
    AddMessage("0AB123", kMessage, kControl);
    fixture_.fs.AddFile("c/work/a.png", "PNG-A");
    AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  }

  // Runs "copy" through the real command unless `refuse` says no for its
  // words; then the copy does nothing, as when the target disk is full.
  void RefuseCopies(
      std::function<bool(const std::vector<std::string>&)> refuse) {
    fixture_.interpreter.Register(
        "copy", 2,
        [this, refuse](dos::CommandContext&,
                       const std::vector<std::string>& args) {
          if (!refuse(args)) builtins_.Run("copy " + args[0] + " " + args[1]);
        });
  }

  dos::Interpreter builtins_;
};

TEST_F(FailingCopyTest, IncompleteBackupKeepsTheMessageAndWithdrawsItsNewOnes) {
  // A backup of the same name from an earlier run is not this message.
  fixture_.fs.AddFile("c/backup/0AB123.d", "an older message of that name\n");
  RefuseCopies([](const std::vector<std::string>& args) {
    return args[1] == "C:\\BACKUP";
  });
  RunAll();

  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0AB123.d"), kMessage);
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0AB123.x"), kControl);
  // The message is rebuilt again by a later run: its new message must not
  // wait there twice.
  EXPECT_FALSE(fixture_.fs.HasFile("c/spool/0C01AA.d"));
  EXPECT_FALSE(fixture_.fs.HasFile("c/spool/0C01AA.x"));
  EXPECT_EQ(FolderFiles("c/work"), Files{});
  const TextLines log = fixture_.LogLines();
  const TextLines expected_tail = {
      "del C:\\WORK\\0AB123.? - in the working directory.",
      "del C:\\SPOOL\\0AB123.? - in the incoming directory.",
      " The old pair stays in the incoming directory for a later run: its "
      "backup copy is not complete.",
      " Its new messages leave the incoming directory again, so that a later "
      "run does not deliver them twice.",
      "del C:\\SPOOL\\0C01AA.? - withdrawn from the incoming directory.",
      "del C:\\WORK\\a.png - decoded file attachment.",
      "del C:\\WORK\\a.001 - the UU version of file",
  };
  ASSERT_GE(log.size(), expected_tail.size());
  EXPECT_EQ(
      TextLines(log.end() - static_cast<long>(expected_tail.size()), log.end()),
      expected_tail);
}

TEST_F(FailingCopyTest, HalfANewPairLeavesTheSpool) {
  // Only the data file reaches the spool.
  RefuseCopies([this](const std::vector<std::string>& args) {
    if (args[0] != "C:\\WORK\\0C01AA.?") return false;
    builtins_.Run("copy C:\\WORK\\0C01AA.d C:\\SPOOL");
    return true;
  });
  RunAll();

  EXPECT_EQ(FolderFiles("c/spool"), (Files{{"c/spool/0AB123.d", kMessage},
                                           {"c/spool/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/backup"), (Files{{"c/backup/0AB123.d", kMessage},
                                            {"c/backup/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});
  const TextLines log = fixture_.LogLines();
  const TextLines expected_tail = {
      "copy C:\\WORK\\0C01AA.? C:\\SPOOL - copy to incoming directory.",
      " The new message 0C01AA did not reach the incoming directory whole.",
      "del C:\\SPOOL\\0C01AA.? - incomplete in the incoming directory.",
      "del C:\\WORK\\0C01AA.? - delete from working directory.",
      "copy C:\\SPOOL\\0AB123.? C:\\BACKUP copy to backup directory",
      "del C:\\WORK\\0AB123.? - in the working directory.",
      "del C:\\SPOOL\\0AB123.? - in the incoming directory.",
      " The old pair stays in the incoming directory for a later run: a new "
      "message of it is missing there.",
      "del C:\\WORK\\a.png - decoded file attachment.",
      "del C:\\WORK\\a.001 - the UU version of file",
  };
  ASSERT_GE(log.size(), expected_tail.size());
  EXPECT_EQ(
      TextLines(log.end() - static_cast<long>(expected_tail.size()), log.end()),
      expected_tail);
}

// One entry of three fails to reach the spool: the message stays whole for
// a later run, the third entry is not built, and the first one's new
// message leaves the spool again, so that the later run does not deliver
// it twice.
TEST_F(RebuildTest, AFailedEntryKeepsItsMessageAfterTheLastEntry) {
  dos::Interpreter builtins(fixture_.paths, fixture_.console);
  dos::RegisterBuiltinCommands(builtins);
  fixture_.interpreter.Register(
      "copy", 2,
      [&builtins](dos::CommandContext&, const std::vector<std::string>& args) {
        if (args[0] != "C:\\WORK\\0C01AB.?") {
          builtins.Run("copy " + args[0] + " " + args[1]);
        }
      });
  const std::string data =
      "Subject: three\n\nContent-Type: image/png; name=\"a.png\"\n\nQUJD\n"
      "Content-Type: image/png; name=\"b.png\"\n\nQUJD\n"
      "Content-Type: image/png; name=\"c.png\"\n\nQUJD\n";
  AddMessage("0AB123", data, kControl);
  for (const char* name : {"a", "b", "c"}) {
    fixture_.fs.AddFile("c/work/" + std::string(name) + ".png", "PNG");
  }
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  AddEntry(table_, {"0AB123", "b.png", "b", "png", "binary", 2, 3});
  AddEntry(table_, {"0AB123", "c.png", "c", "png", "binary", 3, 3});
  RunAll();

  EXPECT_EQ(FolderFiles("c/spool"), (Files{{"c/spool/0AB123.d", data},
                                           {"c/spool/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});
  const TextLines log = fixture_.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " Message 0AB123 is not rebuilt: skipping this "
                      "attachment."),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "del C:\\SPOOL\\0C01AA.? - withdrawn from the incoming "
                      "directory."),
            log.end());
}

}  // namespace
}  // namespace rebuild_test
