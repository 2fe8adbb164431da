// Where the rebuild departs from the classic design to keep mail safe: codes
// in use are passed over, a message's first entry is known by its name, and
// a message that cannot get all its codes stays in the spool.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/commands/line_ends.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using Files = std::map<std::string, std::string>;
using TextLines = std::vector<std::string>;

std::string OnePartMessage(const std::string& subject,
                           const std::string& name) {
  return "Subject: " + subject + "\n\nContent-Type: image/png; name=\"" + name +
         "\"\n\nQUJD\n";
}

std::string NewMessage(const std::string& subject, const std::string& name,
                       const std::string& bytes) {
  return Lines(
      {"Subject: " + subject, "", " ", " This file attachment processed by:",
       context::IdentificationLine(), " ",
       " Original attachment File Name: " + scan::FixedField<50>(name).Full(),
       " ", "begin 644 " + name, "M" + bytes, "`", "end"});
}

// Compares whole command strings, so a changed path, blank or backslash counts as not run. It
// tells nothing about order or how often a command ran.
bool Ran(const testing_support::StageFixture& fixture,
         const std::string& command) {
  return std::find(fixture.commands.begin(), fixture.commands.end(), command) !=
         fixture.commands.end();
}

// An earlier run's rebuilt messages still wait in the spool.
TEST_F(RebuildTest, CodesInUseInTheSpoolArePassedOver) {
  fixture_.fs.AddFile("c/spool/0C01AA.d", "earlier message");
  fixture_.fs.AddFile("c/spool/0C01AA.x", "earlier control");
  // A control file alone is enough to take a code. If only .d files were looked at, C01AB would be
  // handed out and the new pair's copy would overwrite this waiting file.
  fixture_.fs.AddFile("c/spool/0C01AB.x", "earlier control only");
  AddMessage("0AB123", OnePartMessage("one", "a.png"), kControl);
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  RunAll();

  // C01AA and C01AB are taken, so C01AC is the first free code and the three earlier files keep
  // their bytes. In the control file the last seven characters of D.mailhostB1234, "stB1234", give
  // way to the five of the code, which makes D.mailhoC01AC.
  EXPECT_EQ(FolderFiles("c/spool"),
            (Files{{"c/spool/0C01AA.d", "earlier message"},
                   {"c/spool/0C01AA.x", "earlier control"},
                   {"c/spool/0C01AB.x", "earlier control only"},
                   {"c/spool/0C01AC.d", NewMessage("one", "a.png", "PNG-A")},
                   {"c/spool/0C01AC.x",
                    "U uucp mailhost\nF D.mailhoC01AC\nI D.mailhoC01AC\n"
                    "C rmail bob\nN bob\n"}}));
  EXPECT_EQ(state_.SequenceCode, "C01AC");
}

// The first header of the second message failed to name, so its first entry
// carries AttNo 2 and a TextLines left by the first message.
TEST_F(RebuildTest, FirstEntryIsKnownByItsMessageName) {
  const std::string first = OnePartMessage("one", "a.png");
  // The first header has no name and gets no table entry. The b.png entry is therefore the
  // message's first although its AttNo is 2, so a test for AttNo 1 would miss the start of the
  // message.
  const std::string second =
      "Subject: two\n\nContent-Type: image/png\n\nQUJD\n"
      "Content-Type: image/png; name=\"b.png\"\n\nQUJD\n";
  const std::string second_control =
      "U uucp otherhost\nF D.otherhostX9876\nI D.otherhostX9876\n";
  AddMessage("0AB123", first, kControl);
  AddMessage("0CD456", second, second_control);
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  fixture_.fs.AddFile("c/work/b.png", "PNG-B");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  AddEntry(table_, {"0CD456", "b.png", "b", "png", "binary", 2, 2});
  RunAll();

  // The decoder runs at the start of a message, so this command shows that the b.png entry was
  // taken as one.
  EXPECT_TRUE(Ran(fixture_, "uudeview -i C:\\WORK\\0CD456.d -p C:\\WORK"));
  EXPECT_TRUE(Ran(fixture_, "del C:\\SPOOL\\0AB123.?"));
  EXPECT_TRUE(Ran(fixture_, "del C:\\SPOOL\\0CD456.?"));
  EXPECT_EQ(
      FolderFiles("c/spool"),
      (Files{{"c/spool/0C01AA.d", NewMessage("one", "a.png", "PNG-A")},
             {"c/spool/0C01AA.x", kNewControlAA},
             {"c/spool/0C01AB.d", NewMessage("two", "b.png", "PNG-B")},
             {"c/spool/0C01AB.x",
              "U uucp otherhost\nF D.otherhoC01AB\nI D.otherhoC01AB\n"}}));
  // Both pairs are kept byte for byte, the three-line control file included, although the spool by
  // now holds only the rebuilt pairs.
  EXPECT_EQ(FolderFiles("c/backup"),
            (Files{{"c/backup/0AB123.d", first},
                   {"c/backup/0AB123.x", kControl},
                   {"c/backup/0CD456.d", second},
                   {"c/backup/0CD456.x", second_control}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});
}

// After C99ZY only one code is left: a message of two entries stays in the
// spool for a later run, a message of one entry after it gets the code.
TEST_F(RebuildTest, MessageThatCannotGetAllItsCodesStaysInTheSpool) {
  // Each of the 99 numbers has 26 letters under it, so 99 * 26 - 1 = 2573 is the last pair counted
  // from 0: 98 * 26 + 25, which is 99 and Z. With SeqLow at 25, C99ZZ is the one code left to
  // give.
  state_.SeqHigh = 99 * 26 - 1;
  state_.SeqLow = 25;
  const std::string two_parts =
      "Subject: two\n\nContent-Type: image/png; name=\"a.png\"\n\nQUJD\n"
      "Content-Type: image/png; name=\"b.png\"\n\nQUJD\n";
  AddMessage("0AB123", two_parts, kControl);
  AddMessage("0CD456", OnePartMessage("one", "c.png"), kControl);
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  fixture_.fs.AddFile("c/work/b.png", "PNG-B");
  fixture_.fs.AddFile("c/work/c.png", "PNG-C");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  AddEntry(table_, {"0AB123", "b.png", "b", "png", "binary", 2, 3});
  AddEntry(table_, {"0CD456", "c.png", "c", "png", "binary", 1, 2});
  RunAll();

  // The first message needs two codes and gets none, so its pair stays unchanged. It must not use
  // up C99ZZ on the way, or the second message would have no code either.
  EXPECT_EQ(FolderFiles("c/spool"),
            (Files{{"c/spool/0AB123.d", two_parts},
                   {"c/spool/0AB123.x", kControl},
                   {"c/spool/0C99ZZ.d", NewMessage("one", "c.png", "PNG-C")},
                   {"c/spool/0C99ZZ.x",
                    "U uucp mailhost\nF D.mailhoC99ZZ\nI D.mailhoC99ZZ\n"
                    "C rmail bob\nN bob\n"}}));
  // Only the pair of 0CD456 is backed up; a message that stays in the spool needs no second copy.
  EXPECT_EQ(FolderFiles("c/backup").size(), 2u);
  EXPECT_EQ(FolderFiles("c/work"), Files{});

  // The shortage shows before any decoder command for 0AB123, so no half-built message has to be
  // undone. Its second entry is skipped, but still cleans up its own files. The work copies
  // 0AB123.? go only with that last entry.
  const TextLines log = fixture_.LogLines();
  const TextLines expected_start = {
      " ",
      " Processing Message: 0AB123 Attachment name: a.png",
      " Not enough sequence codes are left for the 2 attachments of message "
      "0AB123: it stays in the incoming directory for a later run.",
      " ",
      " Do system cleanup in the working directory for message 0AB123, "
      "which is not rebuilt.",
      "del C:\\WORK\\a.png - decoded file attachment.",
      "del C:\\WORK\\a.001 - the UU version of file",
      " ",
      " Processing Message: 0AB123 Attachment name: b.png",
      " Message 0AB123 is not rebuilt: skipping this attachment.",
      " ",
      " Do system cleanup in the working directory for message 0AB123, "
      "which is not rebuilt.",
      "del C:\\WORK\\0AB123.? - in the working directory.",
      "del C:\\WORK\\b.png - decoded file attachment.",
      "del C:\\WORK\\b.001 - the UU version of file",
      " ",
      " Processing Message: 0CD456 Attachment name: c.png",
      " ",
      "uudeview -i C:\\WORK\\0CD456.d -p C:\\WORK",
  };
  // Stops the test here when the log is too short, since the range built next would otherwise run
  // past its end.
  ASSERT_GE(log.size(), expected_start.size());
  EXPECT_EQ(TextLines(log.begin(),
                      log.begin() + static_cast<long>(expected_start.size())),
            expected_start);
  // Running out of codes is handled as a normal outcome, not through the error trap, so it does
  // not count as an error.
  EXPECT_EQ(fixture_.context.ErrorCount, 0);
}

// The work copies went through the line-end conversions; the backup holds
// the pair as it arrived, CR LF ends and lone CRs included.
TEST_F(RebuildTest, BackupHoldsThePairAsItArrived) {
  const std::string data =
      "Subject: crlf\r\n\r\na lone\rCR\r\n"
      "Content-Type: image/png; name=\"a.png\"\r\n\r\nQUJD\r\n";
  const std::string control =
      "U uucp mailhost\r\nF D.mailhostB1234\r\nI D.mailhostB1234\r\n";
  // AddMessage would put the same bytes in both folders. Here the work copy has to differ from the
  // spool copy, so that a backup taken from the wrong folder fails the test.
  fixture_.fs.AddFile("c/spool/0AB123.d", data);
  fixture_.fs.AddFile("c/spool/0AB123.x", control);
  fixture_.fs.AddFile("c/work/0AB123.d", dos::Dos2Unix(dos::Unix2Dos(data)));
  fixture_.fs.AddFile("c/work/0AB123.x", control);
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 3});
  RunAll();

  EXPECT_EQ(FolderFiles("c/backup"), (Files{{"c/backup/0AB123.d", data},
                                            {"c/backup/0AB123.x", control}}));
  EXPECT_FALSE(fixture_.fs.HasFile("c/spool/0AB123.d"));
  EXPECT_EQ(FolderFiles("c/work"), Files{});
}

// A configured folder with a trailing backslash shows doubled backslashes in
// every command and log line, and still works.
TEST_F(RebuildTest, TrailingBackslashesAreKeptInTheLines) {
  settings_.WorkPath = "C:\\WORK\\";
  settings_.OriginalPath = "C:\\SPOOL\\";
  AddMessage("0AB123", OnePartMessage("one", "a.png"), kControl);
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  RunAll();
  EXPECT_TRUE(Ran(fixture_, "copy C:\\WORK\\\\0C01AA.? C:\\SPOOL\\"));
  EXPECT_TRUE(Ran(fixture_, "del C:\\SPOOL\\\\0AB123.?"));
  // The new pair has arrived and the original pair is gone, so the doubled backslashes still
  // reached the right files.
  EXPECT_EQ(FolderFiles("c/spool").size(), 2u);
  EXPECT_EQ(FolderFiles("c/work"), Files{});
}

}  // namespace
}  // namespace rebuild_test
