// The error trap's two recoveries and what Delivery then does: a message
// without its control file stays in the spool as it arrived; an attachment
// without encoder output is delivered with a note.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/commands/line_ends.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using Files = std::map<std::string, std::string>;
using TextLines = std::vector<std::string>;

const std::string kShortMessage =
    "From: alice@example.org\n"
    "Subject: files\n"
    "\n"
    "Content-Type: image/png; name=\"a.png\"\n"
    "\n"
    "QUJD\n";

// The control file is found missing at the first of two attachments. That must stop the second one
// as well, yet leave the next message to be rebuilt as usual.
TEST_F(RebuildTest, MissingControlFileLeavesTheMessageAsItArrived) {
  // The spool copy has CR LF ends the scan's conversions took from the work
  // copy: the spool must keep its own bytes.
  const std::string arrived =
      "From: alice@example.org\r\nSubject: files\r\n\r\n"
      "Content-Type: image/png; name=\"a.png\"\r\n\r\nQUJD\r\n"
      "Content-Type: image/png; name=\"b.png\"\r\n\r\nQUJD\r\n";
  // Only the .d file is added, in the spool and in the work folder, so opening the .x file raises
  // the error that the trap recovers from.
  fixture_.fs.AddFile("c/spool/0AB123.d", arrived);
  fixture_.fs.AddFile("c/work/0AB123.d", dos::Dos2Unix(arrived));
  fixture_.fs.AddFile("c/work/a.png", "PNG-A");
  fixture_.fs.AddFile("c/work/b.png", "PNG-B");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  AddEntry(table_, {"0AB123", "b.png", "b", "png", "binary", 2, 3});
  // A second message, rebuilt as usual, gets the first code.
  AddMessage("0CD456", kShortMessage, kControl);
  fixture_.fs.AddFile("c/work/c.png", "PNG-C");
  AddEntry(table_, {"0CD456", "c.png", "c", "png", "binary", 1, 2});

  RunAll();

  // The stopped message keeps its CR LF bytes and has used up no code, so the second message gets
  // C01AA. Its TextLines of 2 carries over the From and Subject lines but not the blank line after
  // them.
  EXPECT_EQ(FolderFiles("c/spool"),
            (Files{{"c/spool/0AB123.d", arrived},
                   {"c/spool/0C01AA.d",
                    Lines({"From: alice@example.org", "Subject: files", " ",
                           " This file attachment processed by:",
                           context::IdentificationLine(), " ",
                           " Original attachment File Name: " +
                               scan::FixedField<50>("c.png").Full(),
                           " ", "begin 644 c.png", "MPNG-C", "`", "end"})},
                   {"c/spool/0C01AA.x", kNewControlAA}}));
  // 0AB123 has no backup, since its original still waits in the spool.
  EXPECT_EQ(FolderFiles("c/backup"),
            (Files{{"c/backup/0CD456.d", kShortMessage},
                   {"c/backup/0CD456.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});

  const TextLines log = fixture_.LogLines();
  // The decoder and the encoder have already run when the missing file is noticed, so a.001 has to
  // be cleaned up as well. The work copy 0AB123.? is deleted only with b.png, the message's last
  // entry, and b.png itself causes no further codec run.
  const TextLines expected_first_message = {
      " ",
      " Processing Message: 0AB123 Attachment name: a.png",
      " ",
      "uudeview -i C:\\WORK\\0AB123.d -p C:\\WORK",
      "uuenview -u C:\\WORK\\a.png -od C:\\WORK",
      " Getting ready to create the new file with new attachment.",
      " Finished clearing out any old message.",
      " Starting to read new message.",
      "OPEN #1: C:\\WORK\\0AB123.d for input as #1",
      "CLOSE #1",
      " Finished reading new message.",
      " ",
      " Going to MultiFile routine.",
      "unix2dos.com C:\\WORK\\0AB123.x",
      "OPEN #5: C:\\WORK\\0AB123.x for input as #5",
      " ERROR: The '0AB123.x' file is missing.",
      " The message file (.d) can't be processed without the control file "
      "(.x).",
      " Message 0AB123 stays in the incoming directory as it arrived; its "
      "attachments are not rebuilt.",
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
  };
  // Must hold before the range below is built, as that range assumes the log has at least this
  // many lines.
  ASSERT_GE(log.size(), expected_first_message.size());
  EXPECT_EQ(
      TextLines(log.begin(),
                log.begin() + static_cast<long>(expected_first_message.size())),
      expected_first_message);
  EXPECT_EQ(fixture_.console.screen,
            (TextLines{" ", "ERROR: The '0AB123.x' file is missing.",
                       "The message file (.d) can't be processed without the "
                       "control file (.x)."}));
  // One error for the message, although two attachments are affected: the skipped entry does not
  // reach the trap again.
  EXPECT_EQ(fixture_.context.ErrorCount, 1);
  // Nothing of the first message went to or left the spool or the backup.
  for (const std::string& command : fixture_.commands) {
    // The first pattern catches any command that touches the original in the spool. The second
    // catches a copy of the pair to another folder, because a target follows the name there. The
    // allowed "del C:\WORK\0AB123.?" has nothing after it and passes both checks.
    SCOPED_TRACE(command);
    EXPECT_EQ(command.find("SPOOL\\0AB123"), std::string::npos);
    EXPECT_EQ(command.find("0AB123.? C:\\"), std::string::npos);
  }
}

// A named part whose file the decoder did not write (the stand-in decoder
// writes none), so the encoder writes no ".001".
void RunBinhexMessage(RebuildHarness& test, const std::string& notify_address,
                      const std::string& control) {
  // Set before the run, because the address is added while the new control file is written. The
  // harness comes in by reference, so a fixture can pass itself and a table test a new harness for
  // each case.
  test.settings_.NotifyAddress = notify_address;
  test.AddMessage(
      "0AB123",
      "Subject: mac file\n\nContent-Type: application/mac-binhex40; "
      "name=\"photo.hqx\"\nContent-Transfer-Encoding: x-binhex\n\n"
      "(This file must be converted with BinHex 4.0)\n",
      control);
  AddEntry(test.table_,
           {"0AB123", "photo.hqx", "photo", "hqx", "binary", 1, 2});
  test.RunAll();
}

TEST_F(RebuildTest, MissingEncodedAttachmentIsDeliveredWithANote) {
  RunBinhexMessage(*this, "user@example.org", kControl);

  EXPECT_EQ(
      FolderFiles("c/spool"),
      (Files{{"c/spool/0C01AA.d",
              Lines({"Subject: mac file", "", " ",
                     " This file attachment processed by:",
                     context::IdentificationLine(), " ",
                     " Original attachment File Name: " +
                         scan::FixedField<50>("photo.hqx").Full(),
                     " ", " ",
                     "There was no MIME encoded file attached to this message.",
                     "ERROR: The 'photo.hqx' file is missing."})},
             {"c/spool/0C01AA.x",
              "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\n"
              "C rmail bob\nN bob user@example.org\n"}}));
  EXPECT_EQ(FolderFiles("c/backup").size(), 2u);
  EXPECT_EQ(FolderFiles("c/work"), Files{});
  // The trap marks the entry, but the message still goes through the normal delivery: a new pair
  // in the spool and the original in the backup.
  EXPECT_EQ(table_.Entry(1).Status.Full(), "error");
  EXPECT_EQ(fixture_.context.ErrorCount, 1);
  EXPECT_EQ(fixture_.console.screen,
            (TextLines{" ", "ERROR: The 'photo.001' file is missing.",
                       "There was no MIME encoded file attached to this "
                       "message."}));

  const TextLines log = fixture_.LogLines();
  // The order protects the mail: the new pair is copied to the spool first, then the original goes
  // to the backup, and only after that is it deleted from the spool. Stopping between two of these
  // steps leaves at least one full copy of the message.
  const TextLines expected_tail = {
      " Start adding the UU encoded file to the *.d file: C:\\WORK\\temp.txt",
      "OPEN #2: C:\\WORK\\temp.txt for append as #2",
      "OPEN #3: C:\\WORK\\photo.001 for input as #3",
      " There was no MIME encoded file attached to this message.",
      " ERROR: The 'photo.001' file is missing.",
      "CLOSE #2",
      "OPEN #4: C:\\WORK\\0C01AA.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AA.x",
      "dos2unix.com C:\\WORK\\temp.txt",
      " ",
      " Do system cleanup for the *.d file, *.x, ... C:\\WORK\\temp.txt",
      "copy C:\\WORK\\temp.txt C:\\WORK\\0C01AA.d - rename in working "
      "directory.",
      "del C:\\WORK\\temp.txt - delete from working directory.",
      "copy C:\\WORK\\0C01AA.? C:\\SPOOL - copy to incoming directory.",
      "del C:\\WORK\\0C01AA.? - delete from working directory.",
      "copy C:\\SPOOL\\0AB123.? C:\\BACKUP copy to backup directory",
      "del C:\\WORK\\0AB123.? - in the working directory.",
      "del C:\\SPOOL\\0AB123.? - in the incoming directory.",
      "del C:\\WORK\\photo.hqx - decoded file attachment.",
      "del C:\\WORK\\photo.001 - the UU version of file",
  };
  ASSERT_GE(log.size(), expected_tail.size());
  // Counted back from the end, so the lines at the start of the run play no part, but anything
  // logged after the last delete fails the test.
  EXPECT_EQ(
      TextLines(log.end() - static_cast<long>(expected_tail.size()), log.end()),
      expected_tail);
}

TEST(MissingEncodedAttachmentTest, NotifyAddressGoesAfterLineFive) {
  struct Case {
    const char* name;
    std::string notify;
    std::string control;
    std::string expected;  // the delivered control file, "" for none
  };
  // The four lines that the cases with a delivered control file share; each case adds what should
  // follow them.
  const std::string rewritten =
      "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\nC rmail bob\n";
  const Case cases[] = {
      {"address appended", "ab@c.de", kControl, rewritten + "N bob ab@c.de\n"},
      {"\"error\" not appended", "error", kControl, rewritten + "N bob\n"},
      {"five characters not appended", "a@b.c", kControl,
       rewritten + "N bob\n"},
      {"no fifth line", "user@example.org",
       "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\nC rmail bob\n",
       rewritten},
      {"empty fifth line not written", "user@example.org",
       "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\nC rmail bob\n"
       "\nL6\n",
       rewritten + "L6\n"},
      {"lines after the tenth kept", "user@example.org",
       kControl + "L6\nL7\nL8\nL9\nL10\nL11\nL12\n",
       rewritten + "N bob user@example.org\nL6\nL7\nL8\nL9\nL10\nL11\nL12\n"},
      {"empty first line: no control file", "user@example.org",
       "\nF D.mailhostB1234\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting afresh gives each case the code C01AA, which the expected D. names rely on.
    RebuildHarness test;
    RunBinhexMessage(test, c.notify, c.control);
    EXPECT_EQ(test.fixture_.fs.FileBytes("c/spool/0C01AA.x"), c.expected);
    // The bytes of an absent file also compare equal to "", so this check tells no file from an
    // empty one.
    EXPECT_EQ(test.fixture_.fs.HasFile("c/spool/0C01AA.x"),
              !c.expected.empty());
  }
}

// A "temp.txt" left by an interrupted run is removed before the entry, so a
// message without its control file cannot deliver it.
TEST_F(RebuildTest, StaleTempFileIsRemovedBeforeAnEntry) {
  fixture_.fs.AddFile("c/spool/0AB123.d", kShortMessage);
  fixture_.fs.AddFile("c/work/0AB123.d", kShortMessage);
  // The rebuild opens temp.txt for append, so text left in it would end up at the head of the next
  // message delivered.
  fixture_.fs.AddFile("c/work/temp.txt", "half a message of an earlier run\n");
  // The message has no control file and a.png is not in the work folder, so nothing of this entry
  // may be delivered.
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  RunAll();

  // The original alone remains: no new pair was made from the old text, and the message waits as
  // it arrived.
  EXPECT_EQ(FolderFiles("c/spool"),
            (Files{{"c/spool/0AB123.d", kShortMessage}}));
  EXPECT_EQ(FolderFiles("c/backup"), Files{});
  EXPECT_EQ(FolderFiles("c/work"), Files{});
  const TextLines log = fixture_.LogLines();
  ASSERT_GE(log.size(), 3u);
  // The delete comes right after the entry's heading, ahead of any codec command or step that
  // writes to temp.txt.
  EXPECT_EQ(
      TextLines(log.begin(), log.begin() + 3),
      (TextLines{" ", " Processing Message: 0AB123 Attachment name: a.png",
                 "del C:\\WORK\\temp.txt - left behind by an interrupted "
                 "run."}));
}

}  // namespace
}  // namespace rebuild_test
