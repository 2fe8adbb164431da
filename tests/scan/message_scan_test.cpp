// The message scan as a stage: its log lines in order, the commands it runs,
// what reaches the decoder's input, which work files it leaves, and the
// messages it cannot use (missing file, naming at the end of a message).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scan_test_support.h"

namespace scan_test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kControl = "U uucp host\n";

// A text part and one attachment whose header stands on line 11.
const std::string kOneAttachment = Lf({
    "From: a@example.org",                                 // 1
    "Subject: report",                                     // 2
    "MIME-Version: 1.0",                                   // 3
    "Content-Type: multipart/mixed; boundary=\"B\"",       // 4
    "",                                                    // 5
    "--B",                                                 // 6
    "Content-Type: text/plain; charset=us-ascii",          // 7
    "",                                                    // 8
    "Hello.",                                              // 9
    "--B",                                                 // 10
    "Content-Type: application/pdf; name=\"Report.pdf\"",  // 11
    "Content-Transfer-Encoding: base64",                   // 12
    "",                                                    // 13
    "eHl6",                                                // 14
    "--B--",                                               // 15
});

const std::string kNoAttachment =
    Lf({"From: a@example.org", "Subject: hi", "", "Just text."});

TEST(MessageScanTest, EmptyListOpensAndClosesItsFiles) {
  ScanRun run;
  run.List({});
  run.Run();
  EXPECT_EQ(run.fixture.LogLines(), StageLog({}));
  EXPECT_EQ(run.fixture.console.screen,
            (Lines{"There was mail, so starting to read message files in "
                   "work directory looking for attachments.",
                   "Finished reading message files in work directory "
                   "looking for attachments."}));
  EXPECT_EQ(run.fixture.commands,
            (Lines{"del C:\\WORK\\zfiles.txt", "del C:\\WORK\\code.txt"}));
  EXPECT_EQ(run.fixture.fs.Files("c/work"), Files{});
  EXPECT_EQ(run.fixture.context.MessageCount, 0);
  EXPECT_EQ(run.table.Count(), 0);
}

TEST(MessageScanTest, MessageWithoutAttachmentLeavesTheWorkFolder) {
  ScanRun run;
  run.fixture.fs.AddFile("c/spool/0ABC01.d", kNoAttachment);
  run.AddMessage("0ABC01", kNoAttachment);
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.RecordCodeList();
  run.Run();

  EXPECT_EQ(run.fixture.LogLines(),
            StageLog(MessageLog("0ABC01", {}, /*with_marker=*/false)));
  EXPECT_EQ(run.fixture.commands,
            (Lines{"unix2dos.com C:\\WORK\\0ABC01.d",
                   "uudeview -i C:\\WORK\\mime.txt -p C:\\WORK",
                   "del C:\\WORK\\mime.txt", "del C:\\WORK\\0ABC01.?",
                   "del C:\\WORK\\zfiles.txt", "del C:\\WORK\\code.txt"}));
  // The decoder runs on an empty mime.txt too.
  EXPECT_EQ(run.decoder_inputs, Lines{""});
  EXPECT_EQ(run.code_list, "");
  EXPECT_EQ(run.fixture.fs.Files("c/work"), Files{});
  EXPECT_EQ(run.fixture.fs.Files("c/spool"),
            (Files{{"c/spool/0ABC01.d", kNoAttachment}}));
  EXPECT_EQ(run.fixture.context.MessageCount, 1);
  EXPECT_EQ(run.table.ScanDump(),
            Lines{" No messages with file attachments to process."});
}

TEST(MessageScanTest, OneAttachment) {
  ScanRun run;
  run.AddMessage("0ABC01", kOneAttachment);
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.RecordCodeList();
  run.Run();

  EXPECT_EQ(run.fixture.LogLines(),
            StageLog(MessageLog("0ABC01",
                                GoodNaming(1, "0ABC01", "report.pdf", "binary"),
                                /*with_marker=*/true)));
  EXPECT_EQ(run.table.ScanDump(),
            (Lines{" Ready to process messages with file attachments.",
                   " 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' "
                   "'filenam.ext'",
                   " '0ABC01  ' 'report  ' 'pdf' 'binary' ' 1 ' ' 9 ' "
                   "'report.pdf                                        '"}));
  EXPECT_EQ(run.fixture.commands,
            (Lines{"unix2dos.com C:\\WORK\\0ABC01.d",
                   "uudeview -i C:\\WORK\\mime.txt -p C:\\WORK",
                   "del C:\\WORK\\mime.txt", "dos2unix.com C:\\WORK\\0ABC01.d",
                   "del C:\\WORK\\zfiles.txt", "del C:\\WORK\\code.txt"}));
  // From the attachment's header line on, every line reaches the decoder.
  EXPECT_EQ(
      run.decoder_inputs,
      Lines{CrLf({"Content-Type: application/pdf; name=\"Report.pdf\"",
                  "Content-Transfer-Encoding: base64", "", "eHl6", "--B--"})});
  EXPECT_EQ(run.code_list, "0ABC01\r\n");
  // The data file is back in line-feed form; the list files are gone.
  EXPECT_EQ(run.fixture.fs.Files("c/work"),
            (Files{{"c/work/0ABC01.d", kOneAttachment},
                   {"c/work/0ABC01.x", kControl}}));
  EXPECT_EQ(run.state.FirstAttachmentLine, 10);
  EXPECT_EQ(run.state.AttachmentsInMessage, 0);
}

// The line that carries the name takes the header line's place in the
// decoder's input.
TEST(MessageScanTest, NameOnTheNextLine) {
  ScanRun run;
  run.AddMessage(
      "0ABC01", Lf({"Subject: x", "", "Content-Type: application/octet-stream;",
                    " name=\"Data.BIN\"", "Content-Transfer-Encoding: base64",
                    "", "eHl6"}));
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.Run();
  EXPECT_EQ(run.NamingLines(), GoodNaming(1, "0ABC01", "data.bin", "binary"));
  EXPECT_EQ(run.decoder_inputs,
            Lines{CrLf({" name=\"Data.BIN\"",
                        "Content-Transfer-Encoding: base64", "", "eHl6"})});
  EXPECT_EQ(run.table.ScanDump().at(2),
            DumpLine("0ABC01", "data", "bin", "binary", 1, 1, "data.bin"));
}

TEST(MessageScanTest, FailedNamingKeepsTheMessage) {
  // The part has no name and is shown inline: it carries no file.
  const std::string message =
      Lf({"Subject: x", "", "Content-Type: application/pdf",
          "Content-Transfer-Encoding: base64", "Content-Description: a report",
          "Content-Disposition: inline", "", "eHl6"});
  ScanRun run;
  run.AddMessage("0ABC01", message);
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.RecordCodeList();
  run.Run();
  EXPECT_EQ(run.fixture.LogLines(),
            StageLog(MessageLog("0ABC01", BadNaming(1, "application"),
                                /*with_marker=*/true)));
  EXPECT_EQ(run.table.Count(), 0);
  EXPECT_EQ(run.decoder_inputs, Lines{""});
  EXPECT_EQ(run.code_list, "0ABC01\r\n");
  EXPECT_EQ(
      run.fixture.fs.Files("c/work"),
      (Files{{"c/work/0ABC01.d", message}, {"c/work/0ABC01.x", kControl}}));
}

// A header on a message's last lines needs lines that are not there: the
// naming fails like any other, and the scan and the run go on.
TEST(MessageScanTest, NamingAtTheEndOfAMessageFailsAndTheScanGoesOn) {
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"header on the last line", "From: c\n\ntext\nContent-Type: image/png"},
      {"header on the last line, ended",
       Lf({"From: c", "", "text", "Content-Type: image/png"})},
      {"no name on the one line after the header",
       Lf({"From: c", "", "Content-Type: image/png", "Content-ID: <1>"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.AddMessage("0ABC01", c.message);
    run.AddMessage("0ABC02", kOneAttachment);
    run.List({"0ABC01", "0ABC02"});
    run.Run();
    EXPECT_EQ(run.fixture.LogLines(),
              StageLog(Joined(
                  {MessageLog("0ABC01", BadNaming(1, "image"), true),
                   MessageLog("0ABC02",
                              GoodNaming(1, "0ABC02", "report.pdf", "binary"),
                              true)})));
    EXPECT_EQ(run.table.Count(), 1);
    EXPECT_EQ(run.fixture.context.ErrorCount, 0);
    EXPECT_EQ(run.fixture.context.MessageCount, 2);
    EXPECT_EQ(run.fixture.fs.FileBytes("c/work/0ABC01.d"), c.message);
  }
}

// A name cut in the list names no file: the message is skipped with a line
// of its own, still counted, and the next one is scanned.
TEST(MessageScanTest, MissingDataFileIsSkipped) {
  ScanRun run;
  run.AddMessage("0ABC02", kNoAttachment);
  run.List({"0ABC01", "0ABC02"});
  run.RecordDecoderInputs();
  run.Run();
  EXPECT_EQ(run.fixture.LogLines(),
            StageLog(Joined(
                {{" ", "OPEN #2: C:\\WORK\\0ABC01.d for input as #2",
                  " Message file 'C:\\WORK\\0ABC01.d' is missing, so it is "
                  "skipped."},
                 MessageLog("0ABC02", {}, false)})));
  EXPECT_EQ(run.fixture.commands,
            (Lines{"unix2dos.com C:\\WORK\\0ABC01.d",
                   "unix2dos.com C:\\WORK\\0ABC02.d",
                   "uudeview -i C:\\WORK\\mime.txt -p C:\\WORK",
                   "del C:\\WORK\\mime.txt", "del C:\\WORK\\0ABC02.?",
                   "del C:\\WORK\\zfiles.txt", "del C:\\WORK\\code.txt"}));
  EXPECT_EQ(run.decoder_inputs.size(), 1u);
  EXPECT_EQ(run.fixture.context.MessageCount, 2);
  EXPECT_EQ(run.fixture.context.ErrorCount, 0);
  EXPECT_EQ(run.fixture.fs.Files("c/work"), Files{});
}

TEST(MessageScanTest, EmptyDataFileGivesNoPass) {
  ScanRun run;
  run.AddMessage("0ABC01", "");
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.RecordCodeList();
  run.Run();
  EXPECT_EQ(run.fixture.LogLines(), StageLog(MessageLog("0ABC01", {}, false)));
  EXPECT_EQ(run.decoder_inputs, Lines{""});
  EXPECT_EQ(run.code_list, "");
  EXPECT_EQ(run.fixture.fs.Files("c/work"), Files{});
}

// Two named attachments: every line from the first header on reaches the
// decoder once, and the decoder runs once for the message.
TEST(MessageScanTest, TwoAttachmentsInOneMessage) {
  const std::string message = Lf({
      "Subject: two",                                  // 1
      "",                                              // 2
      "Content-Type: image/gif; name=\"pic.gif\"",     // 3
      "",                                              // 4
      "R0lG",                                          // 5
      "Content-Type: audio/basic; name=\"Sound.au\"",  // 6
      "",                                              // 7
      "AAAA",                                          // 8
  });
  ScanRun run;
  run.AddMessage("0ABC01", message);
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.Run();
  EXPECT_EQ(run.NamingLines(),
            Joined({GoodNaming(1, "0ABC01", "pic.gif", "binary"),
                    GoodNaming(2, "0ABC01", "sound.au", "binary")}));
  EXPECT_EQ(
      run.table.ScanDump(),
      (Lines{" Ready to process messages with file attachments.",
             " 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' "
             "'filenam.ext'",
             DumpLine("0ABC01", "pic", "gif", "binary", 1, 1, "pic.gif"),
             DumpLine("0ABC01", "sound", "au", "binary", 2, 2, "sound.au")}));
  EXPECT_EQ(run.decoder_inputs,
            Lines{CrLf({"Content-Type: image/gif; name=\"pic.gif\"", "", "R0lG",
                        "Content-Type: audio/basic; name=\"Sound.au\"", "",
                        "AAAA"})});
}

// With the real decoder: the decoded attachments lie in the work folder
// under exactly the short names of the table.
TEST(MessageScanTest, DecodedAttachmentsLieUnderTheirShortNames) {
  const std::string message = Lf({
      "From: a@example.org",
      "MIME-Version: 1.0",
      "Content-Type: multipart/mixed; boundary=\"B\"",
      "",
      "--B",
      "Content-Type: text/plain; charset=us-ascii",
      "",
      "Hello.",
      "--B",
      "Content-Type: application/pdf; name=\"Q4 Sum.pdf\"",
      "Content-Transfer-Encoding: base64",
      "",
      "JVBERi0xLjQK",
      "--B",
      "Content-Type: image/png;",
      " name=\"mime.txt\"",
      "Content-Transfer-Encoding: base64",
      "",
      "iVBORw==",
      "--B",
      "Content-Type: application/octet-stream; name=\"q4 sum.pdf\"",
      "Content-Transfer-Encoding: base64",
      "",
      "eHl6",
      "--B--",
  });
  ScanRun run;
  run.AddMessage("0ABC01", message);
  run.List({"0ABC01"});
  run.Run();
  EXPECT_EQ(
      run.table.ScanDump(),
      (Lines{" Ready to process messages with file attachments.",
             " 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' "
             "'filenam.ext'",
             DumpLine("0ABC01", "q4_sum", "pdf", "binary", 1, 8, "q4 sum.pdf"),
             DumpLine("0ABC01", "mime~1", "txt", "binary", 2, 9, "mime.txt"),
             DumpLine("0ABC01", "q4_sum~1", "pdf", "binary", 3, 9,
                      "q4 sum.pdf")}));
  // In the scan's fragment the Content-Type line of a name on the next line
  // is missing (the name line stands in its place), and such a part cannot
  // be told there from one the scan never named: the decoder leaves it to
  // its run over the whole data file, which the rebuild makes before it
  // uses any attachment of the message.
  EXPECT_EQ(run.fixture.fs.Files("c/work"),
            (Files{{"c/work/0ABC01.d", message},
                   {"c/work/0ABC01.x", kControl},
                   {"c/work/q4_sum.pdf", "%PDF-1.4\n"},
                   {"c/work/q4_sum~1.pdf", "xyz"}}));
  run.fixture.interpreter.Run("uudeview -i C:\\WORK\\0ABC01.d -p C:\\WORK");
  EXPECT_EQ(run.fixture.fs.Files("c/work"),
            (Files{{"c/work/0ABC01.d", message},
                   {"c/work/0ABC01.x", kControl},
                   {"c/work/mime~1.txt", "\x89PNG"},
                   {"c/work/q4_sum.pdf", "%PDF-1.4\n"},
                   {"c/work/q4_sum~1.pdf", "xyz"}}));
}

}  // namespace
}  // namespace scan_test
