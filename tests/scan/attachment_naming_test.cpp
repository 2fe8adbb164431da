// Attachment naming: the name after "name=" read as a parameter value, the
// 8.3 short name made of safe characters, the entry's type and text-part
// length, the read-ahead of up to two lines, and the text/plain marker.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/ascii_case.h"
#include "scan_test_support.h"

namespace scan_test {
namespace {

using std::string_literals::operator""s;

// A message whose attachment header (one or more lines) begins on line 4.
std::string WithHeader(const std::string& header) {
  return "From: a@example.org\nSubject: names\n\n" + header +
         "\nContent-Transfer-Encoding: base64\n\neHl6\n";
}

TEST(AttachmentNamingTest, NamesAndShortNames) {
  struct Case {
    const char* name;
    std::string header;  // from line 4 on
    std::string found;   // the name as kept in OrigName
    std::string file;
    std::string ext;
    std::string type;
    std::string shown = "";  // as the log shows it, when not `found`
  };
  const std::string long_name = std::string(60, 'a') + ".txt";
  const Case cases[] = {
      {"quoted", "Content-Type: application/pdf; name=\"Report.PDF\"",
       "report.pdf", "report", "pdf", "binary"},
      {"unquoted, a parameter after it",
       "Content-Type: application/pdf; name=REPORT.PDF; size=10", "report.pdf",
       "report", "pdf", "binary"},
      {"unquoted at the line's end",
       "Content-Type: application/pdf; name=REPORT.PDF", "report.pdf", "report",
       "pdf", "binary"},
      {"quoted, a parameter after it",
       "Content-Type: application/pdf; name=\"a.pdf\"; size=10", "a.pdf", "a",
       "pdf", "binary"},
      {"closing quote missing",
       "Content-Type: application/msword; name=\"half.doc", "half.doc", "half",
       "doc", "binary"},
      {"upper-case NAME=", "CONTENT-TYPE: IMAGE/GIF; NAME=\"X.GIF\"", "x.gif",
       "x", "gif", "binary"},
      {"filename= on the header line",
       "Content-Type: image/jpeg; filename=\"Photo.JPG\"", "photo.jpg", "photo",
       "jpg", "binary"},
      {"name on the next line", "Content-Type: video/mpeg;\n name=\"clip.mpg\"",
       "clip.mpg", "clip", "mpg", "binary"},
      {"filename= on the next line",
       "Content-Type: audio/basic\nContent-Disposition: attachment; "
       "filename=\"Song.AU\"",
       "song.au", "song", "au", "binary"},
      {"blanks", "Content-Type: application/pdf; name=\"My Report 2024.pdf\"",
       "my report 2024.pdf", "my_repor", "pdf", "binary"},
      {"a tab", "Content-Type: application/pdf; name=\"a\tb.pdf\"", "a\tb.pdf",
       "a_b", "pdf", "binary", "a\\x09b.pdf"},
      {"an escape sequence",
       "Content-Type: application/pdf; name=\"\x1b[2J\x7f.pdf\"",
       "\x1b[2j\x7f.pdf", "__2j_", "pdf", "binary", "\\x1B[2j\\x7F.pdf"},
      {"no dot", "Content-Type: application/octet-stream; name=\"README\"",
       "readme", "readme", "", "binary"},
      {"leading dot",
       "Content-Type: application/octet-stream; name=\".profile\"", ".profile",
       "_", "pro", "binary"},
      {"trailing dot",
       "Content-Type: application/octet-stream; name=\"notes.\"", "notes.",
       "notes", "", "binary"},
      {"longer than 50 characters",
       "Content-Type: application/octet-stream; name=\"" + long_name + "\"",
       long_name, "aaaaaaaa", "txt", "binary"},
      {"several dots",
       "Content-Type: application/x-tar; name=\"archive.tar.gz\"",
       "archive.tar.gz", "archive", "tar", "binary"},
      {"a long extension", "Content-Type: image/jpeg; name=\"Data.JPEG\"",
       "data.jpeg", "data", "jpe", "binary"},
      {"wildcards and redirection",
       "Content-Type: application/octet-stream; name=\"a*b?.p>f\"", "a*b?.p>f",
       "a_b_", "p_f", "binary"},
      {"a path gives its last component",
       "Content-Type: application/octet-stream; name=\"..\\..\\evil.exe\"",
       "evil.exe", "evil", "exe", "binary"},
      {"a Windows path", "Content-Type: image/png; name=\"C:\\TEMP\\X.png\"",
       "x.png", "x", "png", "binary"},
      {"an unquoted value with blanks ends at the first blank",
       "Content-Type: image/png; name=My Photo.png", "my", "my", "", "binary"},
      {"a drive, a pipe and a semicolon",
       "Content-Type: application/octet-stream; name=\"c:x|y.t;t\"",
       "c:x|y.t;t", "c_x_y", "t_t", "binary"},
      // The first Content-Transfer-Encoding of the part counts: these are
      // 7bit, so their lines are copied (a .bat in base64 is decoded,
      // HeaderBlockNamingTest).
      {"bat makes text",
       "Content-Type: application/x-msdos-program; name=\"RUN.BAT\"\n"
       "Content-Transfer-Encoding: 7bit",
       "run.bat", "run", "bat", "-text-"},
      {"an extension beginning with bat",
       "Content-Type: application/octet-stream; name=\"setup.batch\"\n"
       "Content-Transfer-Encoding: 7bit",
       "setup.batch", "setup", "bat", "-text-"},
      {"a work file's name",
       "Content-Type: application/octet-stream; name=\"mime.txt\"", "mime.txt",
       "mime~1", "txt", "binary"},
      {"a spool name",
       "Content-Type: application/octet-stream; name=\"0abc.d\"", "0abc.d",
       "_0abc", "d", "binary"},
      {"an encoder output",
       "Content-Type: application/octet-stream; name=\"x.001\"", "x.001", "x",
       "_01", "binary"},
      {"a device name",
       "Content-Type: application/octet-stream; name=\"CON.txt\"", "con.txt",
       "con~1", "txt", "binary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.AddMessage("0ABC01", WithHeader(c.header));
    run.List({"0ABC01"});
    run.Run();
    const std::string shown = c.shown.empty() ? c.found : c.shown;
    EXPECT_EQ(run.NamingLines(), GoodNaming(1, "0ABC01", shown, c.type));
    ASSERT_EQ(run.table.Count(), 1);
    EXPECT_EQ(run.table.Entry(1).OrigName.Trimmed(), c.found.substr(0, 50));
    // The dump's field is the 50 columns of the name as kept, escaped.
    std::string dump = DumpLine("0ABC01", c.file, c.ext, c.type, 1, 2, c.found);
    if (!c.shown.empty())
      dump.replace(dump.find(c.found), c.found.size(), shown);
    EXPECT_EQ(run.table.ScanDump().at(2), dump);
  }
}

TEST(AttachmentNamingTest, NamingsThatFail) {
  struct Case {
    const char* name;
    std::string header;  // from line 4 on
    std::string kind;
  };
  const Case cases[] = {
      {"empty quoted value", "Content-Type: application/pdf; name=\"\"",
       "application"},
      {"empty unquoted value", "Content-Type: image/gif; name=; x=1", "image"},
      {"name= ends the line", "Content-Type: video/mpeg; name=", "video"},
      // The second line after the header is read but never searched.
      {"no name on the two lines after the header",
       "Content-Type: audio/basic\nContent-ID: <1>\nname=\"late.au\"", "audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.AddMessage("0ABC01", WithHeader(c.header));
    run.List({"0ABC01"});
    run.Run();
    EXPECT_EQ(run.NamingLines(), BadNaming(1, c.kind));
    EXPECT_EQ(run.table.Count(), 0);
  }
}

// The text/plain marker counts only after an earlier marker of its message,
// and only as "content-type: text/plain;"; a plain-text part whose header
// names a file is an attachment wherever it stands.
TEST(AttachmentNamingTest, TextPlainMarker) {
  struct Case {
    const char* name;
    std::string message;
    Lines naming;
    Lines dump;  // the entry lines
  };
  const Case cases[] = {
      {"after a first attachment",
       Lf({"Subject: t", "", "Content-Type: application/pdf; name=\"a.pdf\"",
           "", "eHl6", "Content-Type: text/plain; name=\"Notes.txt\"", "",
           "note"}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "notes.txt", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf"),
        DumpLine("0ABC01", "notes", "txt", "-text-", 2, 2, "notes.txt")}},
      {"in capitals after a first attachment",
       Lf({"Subject: t", "", "Content-Type: application/pdf; name=\"a.pdf\"",
           "", "eHl6", "CONTENT-TYPE: TEXT/PLAIN; NAME=\"NOTES.TXT\"", "",
           "note"}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "notes.txt", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf"),
        DumpLine("0ABC01", "notes", "txt", "-text-", 2, 2, "notes.txt")}},
      // Before any attachment the marker does not count, but the part's
      // header names a file: it is an attachment all the same.
      {"before any attachment",
       Lf({"MIME-Version: 1.0", "",
           "Content-Type: text/plain; charset=us-ascii; name=\"body.txt\"", "",
           "body", "Content-Type: application/pdf; name=\"a.pdf\"", "",
           "eHl6"}),
       Joined({GoodNaming(1, "0ABC01", "body.txt", "-text-"),
               GoodNaming(2, "0ABC01", "a.pdf", "binary")}),
       {DumpLine("0ABC01", "body", "txt", "-text-", 1, 1, "body.txt"),
        DumpLine("0ABC01", "a", "pdf", "binary", 2, 2, "a.pdf")}},
      {"before any attachment, without a name",
       Lf({"Subject: t", "", "Content-Type: text/plain; charset=us-ascii", "",
           "body", "Content-Type: application/pdf; name=\"a.pdf\"", "",
           "eHl6"}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 4, "a.pdf")}},
      {"plain not followed by a semicolon",
       Lf({"Subject: t", "", "Content-Type: application/pdf; name=\"a.pdf\"",
           "", "eHl6", "Content-Type: text/plain", " name=\"notes.txt\"", "",
           "note"}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf")}},
      // No marker, but a Content-Type field whose part names a file.
      {"no blank after content-type:",
       Lf({"MIME-Version: 1.0", "",
           "Content-Type: application/pdf; name=\"a.pdf\"", "", "eHl6",
           "Content-Type:text/plain; name=\"notes.txt\"", "", "note"}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "notes.txt", "-text-")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf"),
        DumpLine("0ABC01", "notes", "txt", "-text-", 2, 2, "notes.txt")}},
      // A message that does not say it is MIME (such as a rebuilt one,
      // which carries its text attachment's header lines in its text):
      // only the classic rules name.
      {"a part header in a message that is no MIME mail",
       Lf({"Subject: t", "", "Content-Type: application/pdf; name=\"a.pdf\"",
           "", "eHl6", "Content-Type:text/plain; name=\"notes.txt\"", "",
           "note"}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf")}},
      // A marker whose naming failed counts as an earlier one; the text
      // entry is then the message's first and takes its own line.
      {"after a failed naming",
       Lf({"Subject: t", "", "Content-Type: application/pdf",
           "Content-Transfer-Encoding: base64", "", "eHl6",
           "Content-Type: text/plain; name=\"n.txt\"", "", "note"}),
       Joined({BadNaming(1, "application"),
               GoodNaming(2, "0ABC01", "n.txt", "binary")}),
       {DumpLine("0ABC01", "n", "txt", "-text-", 2, 3, "n.txt")}},
      {"a failed text naming",
       Lf({"Subject: t", "", "Content-Type: application/pdf; name=\"a.pdf\"",
           "", "eHl6", "Content-Type: text/plain; charset=us-ascii", "",
           "note"}),
       Joined(
           {GoodNaming(1, "0ABC01", "a.pdf", "binary"), BadNaming(2, "text")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 1, "a.pdf")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.AddMessage("0ABC01", c.message);
    run.List({"0ABC01"});
    run.Run();
    EXPECT_EQ(run.NamingLines(), c.naming);
    Lines dump = run.table.ScanDump();
    EXPECT_EQ(Lines(dump.begin() + 2, dump.end()), c.dump);
  }
}

TEST(AttachmentNamingTest, HeaderOnTheFirstLine) {
  ScanRun run;
  run.AddMessage("0ABC01",
                 Lf({"Content-Type: application/pdf; name=\"x.pdf\"",
                     "Content-Transfer-Encoding: base64", "", "eHl6"}));
  run.List({"0ABC01"});
  run.Run();
  EXPECT_EQ(run.table.ScanDump().at(2),
            DumpLine("0ABC01", "x", "pdf", "binary", 1, -1, "x.pdf"));
  EXPECT_EQ(run.state.FirstAttachmentLine, 0);
}

// Two attachments of one message never share a short name (a .bat made
// unique stays text); the next message starts afresh.
TEST(AttachmentNamingTest, SameShortNameTwice) {
  ScanRun run;
  run.AddMessage(
      "0ABC01",
      Lf({"Subject: t", "",
          "Content-Type: application/pdf; name=\"report.pdf\"",
          "Content-Type: application/pdf; name=\"Report.pdf.bak\"",
          "Content-Type: application/octet-stream; name=\"run.bat\"",
          "Content-Type: application/octet-stream; name=\"RUN.BAT\""}));
  run.AddMessage("0ABC02",
                 Lf({"Content-Type: application/pdf; name=\"report.pdf\""}));
  run.List({"0ABC01", "0ABC02"});
  run.Run();
  Lines dump = run.table.ScanDump();
  EXPECT_EQ(
      Lines(dump.begin() + 2, dump.end()),
      (Lines{
          DumpLine("0ABC01", "report", "pdf", "binary", 1, 1, "report.pdf"),
          DumpLine("0ABC01", "report~1", "pdf", "binary", 2, 2,
                   "report.pdf.bak"),
          DumpLine("0ABC01", "run", "bat", "-text-", 3, 2, "run.bat"),
          DumpLine("0ABC01", "run~1", "bat", "-text-", 4, 2, "run.bat"),
          DumpLine("0ABC02", "report", "pdf", "binary", 1, -1, "report.pdf")}));
}

// The first entry of a message is known by its message name: a message
// whose first header failed to name takes its text part's length from its
// own line, not from the message before.
TEST(AttachmentNamingTest, FirstEntryOfAMessageIsKnownByItsName) {
  ScanRun run;
  run.AddMessage("0ABC01",
                 WithHeader("Content-Type: image/gif; name=\"a.gif\""));
  run.AddMessage("0ABC02",
                 Lf({"Subject: second",                    // 1
                     "Content-Type: application/pdf",      // 2, fails
                     "Content-Transfer-Encoding: base64",  // read by naming
                     "",                                   // read by naming
                     "eHl6",                               // 3
                     "",                                   // 4
                     "Content-Type: image/png; name=\"b.png\"",     // 5
                     "",                                            // 6
                     "iVBO",                                        // 7
                     "Content-Type: image/png; name=\"c.png\""}));  // 8
  run.List({"0ABC01", "0ABC02"});
  run.Run();
  Lines dump = run.table.ScanDump();
  EXPECT_EQ(Lines(dump.begin() + 2, dump.end()),
            (Lines{DumpLine("0ABC01", "a", "gif", "binary", 1, 2, "a.gif"),
                   DumpLine("0ABC02", "b", "png", "binary", 2, 3, "b.png"),
                   DumpLine("0ABC02", "c", "png", "binary", 3, 4, "c.png")}));
  EXPECT_EQ(run.state.FirstAttachmentLine, 4);
}

// The table is not limited to the classic hundred entries, and a name
// repeated in one message is numbered on.
TEST(AttachmentNamingTest, MoreThanAHundredAttachments) {
  std::string message = "Subject: many\n\n";
  for (int i = 1; i <= 150; ++i) {
    message += "Content-Type: application/octet-stream; name=\"f.bin\"\n";
  }
  ScanRun run;
  run.AddMessage("0ABC01", message);
  run.List({"0ABC01"});
  run.Run();
  ASSERT_EQ(run.table.Count(), 150);
  const Lines dump = run.table.ScanDump();
  EXPECT_EQ(Lines(dump.begin() + 2, dump.begin() + 4),
            (Lines{DumpLine("0ABC01", "f", "bin", "binary", 1, 1, "f.bin"),
                   DumpLine("0ABC01", "f~1", "bin", "binary", 2, 2, "f.bin")}));
  EXPECT_EQ(dump.back(),
            DumpLine("0ABC01", "f~149", "bin", "binary", 150, 2, "f.bin"));
}

// A text part longer than a 16-bit count: the classic count wrapped (and
// later stopped at 32767, cutting the text part silently).
TEST(AttachmentNamingTest, LineCountGoesPast16Bits) {
  std::string message;
  for (int i = 0; i < 70000; ++i) message += "text\n";
  message += "Content-Type: image/gif; name=\"late.gif\"\n";
  ScanRun run;
  run.AddMessage("0ABC01", message);
  run.List({"0ABC01"});
  run.Run();
  EXPECT_EQ(run.table.ScanDump().at(2),
            DumpLine("0ABC01", "late", "gif", "binary", 1, 69999, "late.gif"));
  EXPECT_EQ(run.state.LineNumber, 70001);
}

// What naming does to CurrentLine and LowerLine, and which lines of the
// message it takes.
TEST(AttachmentNamingTest, ReadAhead) {
  struct Case {
    const char* name;
    std::string marker_line;
    Lines further;  // the message's lines after the marker line
    scan::NamingOutcome status;
    std::string current_line;
    std::string lower_line;
    Lines left;  // what the scan still reads afterwards
  };
  const Case cases[] = {
      {"name on the marker line",
       "Content-Type: application/pdf; name=\"My File.PDF\"",
       {"next"},
       scan::NamingOutcome::kGood,
       "Content-Type: application/pdf; name=\"My File.PDF\"",
       "my_file.pdf",
       {"next"}},
      {"name on the next line",
       "Content-Type: image/png;",
       {" Name=\"Pic One.PNG\"", "after"},
       scan::NamingOutcome::kGood,
       " Name=\"Pic One.PNG\"",
       "pic_one.png",
       {"after"}},
      {"no name on the next line",
       "Content-Type: audio/basic",
       {"Content-Description: a tune", "Name=\"Late.au\"", "after"},
       scan::NamingOutcome::kBad,
       "Name=\"Late.au\"",
       "name=\"late.au\"",
       {"after"}},
      {"one further line only",
       "Content-Type: audio/basic",
       {"Content-Description: a tune"},
       scan::NamingOutcome::kBad,
       "Content-Description: a tune",
       "content-description: a tune",
       {}},
      {"no further line",
       "Content-Type: audio/basic",
       {},
       scan::NamingOutcome::kBad,
       "Content-Type: audio/basic",
       "content-type: audio/basic",
       {}},
      {"an empty name reads no further",
       "Content-Type: image/png; name=\"\"",
       {"name=\"x.png\""},
       scan::NamingOutcome::kBad,
       "Content-Type: image/png; name=\"\"",
       "content-type: image/png; name=\"\"",
       {"name=\"x.png\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::StageFixture fixture;
    Lines message = {c.marker_line};
    message.insert(message.end(), c.further.begin(), c.further.end());
    fixture.fs.AddFile("c/work/0ABC01.d", CrLf(message));
    fixture.channels.OpenInput(2, "C:\\WORK\\0ABC01.d");
    fixture.context.MessageName = "0ABC01";
    scan::ScanState state;
    scan::AttachmentTable table;
    // The scan has read the marker line (stepping it through the naming
    // steps, which count it).
    scan::ReadMessageLine(fixture.context, state);
    state.LineNumber = 7;
    scan::NameAttachment(fixture.context, state, table);

    EXPECT_EQ(state.NamingStatus, c.status);
    EXPECT_EQ(state.CurrentLine, c.current_line);
    EXPECT_EQ(state.LowerLine, c.lower_line);
    EXPECT_EQ(state.AttachmentsInMessage, 1);
    EXPECT_EQ(state.LineNumber, 7);
    EXPECT_EQ(table.Count(), c.status == scan::NamingOutcome::kGood ? 1 : 0);
    // What the scan reads next: naming may have looked further ahead, but
    // only the lines it took are gone.
    Lines left;
    while (!state.lines.AtEnd(fixture.context)) {
      std::string line;
      state.lines.NextHead(fixture.context, line);
      left.push_back(line);
    }
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace scan_test
