// Whole runs that show what the message scan finds and names: the scan dump
// in the log, and what happens to messages it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/mail_data.h"

namespace {

using e2e::TempFolder;
using testing_support::Attachment;
using testing_support::ControlFile;
using testing_support::MimeMessage;

// The scan dump's entry lines from the log.
std::vector<std::string> DumpEntries(const std::vector<std::string>& log) {
  std::vector<std::string> entries;
  auto header = std::find(
      log.begin(), log.end(),
      " 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' 'filenam.ext'");
  if (header == log.end()) return entries;
  for (auto it = header + 1; it != log.end() && it->rfind(" '", 0) == 0; ++it)
    entries.push_back(*it);
  return entries;
}

std::string Padded(const std::string& text, std::size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

std::string DumpLine(const std::string& msg, const std::string& file,
                     const std::string& ext, const std::string& type,
                     const std::string& att_no, const std::string& text_lines,
                     const std::string& orig) {
  return " '" + Padded(msg, 8) + "' '" + Padded(file, 8) + "' '" +
         Padded(ext, 3) + "' '" + type + "' '" + att_no + "' '" + text_lines +
         "' '" + Padded(orig, 50) + "'";
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A message whose text part has 16 lines before the attachment's header
// line (line 18), whatever the attachment's name.
std::string OneAttachment(const std::string& header_value,
                          bool next_line = false) {
  Attachment a{header_value, "application/octet-stream", "payload\n",
               next_line};
  std::string m = MimeMessage("one", "Hello,\nthe file.\n", {a});
  return m;
}

TEST(ScanTest, NamesAndShortNames) {
  struct Case {
    const char* name;
    std::string message;
    std::string dump;
  };
  const std::string long_name(60, 'a');
  const Case cases[] = {
      {"quoted name with a blank", OneAttachment("Report Q4.pdf"),
       DumpLine("0AAAA1", "report_q", "pdf", "binary", " 1 ", " 16 ",
                "report q4.pdf")},
      {"name on the next line", OneAttachment("data.bin", true),
       DumpLine("0AAAA1", "data", "bin", "binary", " 1 ", " 16 ", "data.bin")},
      {"no dot", OneAttachment("README"),
       DumpLine("0AAAA1", "readme", "", "binary", " 1 ", " 16 ", "readme")},
      {"leading dot", OneAttachment(".profile"),
       DumpLine("0AAAA1", "_", "pro", "binary", " 1 ", " 16 ", ".profile")},
      {"trailing dot", OneAttachment("name."),
       DumpLine("0AAAA1", "name", "", "binary", " 1 ", " 16 ", "name.")},
      {"longer than 50", OneAttachment(long_name + ".txt"),
       DumpLine("0AAAA1", "aaaaaaaa", "txt", "binary", " 1 ", " 16 ",
                long_name)},
      {"several dots", OneAttachment("archive.tar.gz"),
       DumpLine("0AAAA1", "archive", "tar", "binary", " 1 ", " 16 ",
                "archive.tar.gz")},
      {"unsafe characters", OneAttachment("a*b?.p>f"),
       DumpLine("0AAAA1", "a_b_", "p_f", "binary", " 1 ", " 16 ", "a*b?.p>f")},
      {"a path gives its last component", OneAttachment("..\\..\\evil.exe"),
       DumpLine("0AAAA1", "evil", "exe", "binary", " 1 ", " 16 ", "evil.exe")},
      {"bat sent as 7bit makes text",
       "Content-Type: application/x-msdos-program; name=\"RUN.BAT\"\n"
       "Content-Transfer-Encoding: 7bit\n\n@echo off\n",
       DumpLine("0AAAA1", "run", "bat", "-text-", " 1 ", "-1 ", "run.bat")},
      // A .bat sent in base64 is delivered decoded, as its bytes.
      {"bat in base64 stays binary", OneAttachment("RUN.BAT"),
       DumpLine("0AAAA1", "run", "bat", "binary", " 1 ", " 16 ", "run.bat")},
      {"a run file's name", OneAttachment("mime.txt"),
       DumpLine("0AAAA1", "mime~1", "txt", "binary", " 1 ", " 16 ",
                "mime.txt")},
      {"a device name", OneAttachment("con.txt"),
       DumpLine("0AAAA1", "con~1", "txt", "binary", " 1 ", " 16 ", "con.txt")},
      {"header on the first line",
       "Content-Type: application/pdf; "
       "name=\"x.pdf\"\nContent-Transfer-Encoding: base64\n\n"
       "eHl6\n",
       DumpLine("0AAAA1", "x", "pdf", "binary", " 1 ", "-1 ", "x.pdf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    folder.Write("c/SPOOL/0AAAA1.d", c.message);
    folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    e2e::RunResult r = folder.Run();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(DumpEntries(folder.LogLines()), std::vector<std::string>{c.dump});
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  }
}

TEST(ScanTest, UnquotedNameIsReadWhole) {
  TempFolder folder;
  folder.StandardLayout();
  std::string m = OneAttachment("x");
  std::string quoted = "name=\"x\"";
  m.replace(m.find(quoted), quoted.size(), "name=REPORT.PDF; size=10");
  folder.Write("c/SPOOL/0AAAA1.d", m);
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  ASSERT_EQ(folder.Run().status, 0);
  EXPECT_EQ(
      DumpEntries(folder.LogLines()),
      std::vector<std::string>{DumpLine("0AAAA1", "report", "pdf", "binary",
                                        " 1 ", " 16 ", "report.pdf")});
}

TEST(ScanTest, TwoAttachmentsAndTextPlainOnlyAfterAFirstOne) {
  TempFolder folder;
  folder.StandardLayout();
  // A text/plain part before any attachment is the message's own text; one
  // after the first attachment is an attachment of its own.
  folder.Write("c/SPOOL/0AAAA1.d",
               MimeMessage("two", "Text.\n",
                           {{"pic.gif", "image/gif", "GIF89a"},
                            {"notes.txt", "text/plain", "a note\n"},
                            {"pic.gif", "video/mpeg", "another"}}));
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  ASSERT_EQ(folder.Run().status, 0);
  // The second and third entries take TextLines from the first one's line.
  EXPECT_EQ(
      DumpEntries(folder.LogLines()),
      (std::vector<std::string>{
          DumpLine("0AAAA1", "pic", "gif", "binary", " 1 ", " 15 ", "pic.gif"),
          DumpLine("0AAAA1", "notes", "txt", "-text-", " 2 ", " 16 ",
                   "notes.txt"),
          DumpLine("0AAAA1", "pic~1", "gif", "binary", " 3 ", " 16 ",
                   "pic.gif")}));
}

TEST(ScanTest, MessagesItCannotUse) {
  TempFolder folder;
  folder.StandardLayout();
  // No attachment: stays in the spool, leaves the work folder.
  folder.Write("c/SPOOL/0AAAA1.d", "From: a\nSubject: hi\n\nJust text.\n");
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  // A header whose part has no name, no disposition and no Content-ID:
  // naming fails; the message stays in the spool; its work copies leave the
  // work folder at the end.
  const std::string unnamed =
      "From: b\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
      "boundary=\"B\"\n\n--B\n"
      "Content-Type: text/plain\n\nhello\n--B\nContent-Type: application/pdf\n"
      "Content-Transfer-Encoding: base64\n"
      "\neHl6\n--B--\n";
  folder.Write("c/SPOOL/0AAAA2.d", unnamed);
  folder.Write("c/SPOOL/0AAAA2.x", ControlFile("0AAAA2"));
  // A header on the message's last line: naming would need a line that is
  // not there; it fails like any other naming and the run goes on.
  folder.Write("c/SPOOL/0AAAA3.d", "From: c\n\ntext\nContent-Type: image/png");
  folder.Write("c/SPOOL/0AAAA3.x", ControlFile("0AAAA3"));
  // Names that do not begin with 0, or have a longer extension, are not
  // spool files; a control file alone is ignored; a four-character name works.
  folder.Write("c/SPOOL/XAAAA4.d",
               "Content-Type: application/pdf; name=\"a.pdf\"\n");
  folder.Write("c/SPOOL/0AAAA5.dat",
               "Content-Type: application/pdf; name=\"a.pdf\"\n");
  folder.Write("c/SPOOL/0AAAA6.x", ControlFile("0AAAA6"));
  folder.Write("c/SPOOL/0ABC.d", "Subject: short name\n\ntext\n");
  folder.Write("c/SPOOL/0ABC.x", ControlFile("0ABC"));
  // An eight-character name is no spool name: it is left alone, and never
  // reaches the list (which would cut it to six characters).
  folder.Write("c/SPOOL/0AAAA7BC.d", "Subject: long name\n\ntext\n");

  e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> log = folder.LogLines();
  EXPECT_TRUE(Contains(log, " no attachment, so: del C:\\WORK\\0AAAA1.?"));
  EXPECT_TRUE(Contains(log, " Unable to determine file name or extension."));
  EXPECT_TRUE(Contains(log, " Missing file name on 'application' attachment."));
  EXPECT_TRUE(Contains(log, " Missing file name on 'image' attachment."));
  EXPECT_TRUE(Contains(log, " no attachment, so: del C:\\WORK\\0ABC.?"));
  EXPECT_TRUE(Contains(log, " No messages with file attachments to process."));
  EXPECT_TRUE(Contains(
      log,
      " Left in the incoming directory, not handled: "
      "C:\\SPOOL\\0AAAA7BC.d (a spool name has at most six characters)."));
  EXPECT_TRUE(
      Contains(log, " 4  messages (with or without attachments) processed."));
  EXPECT_FALSE(Contains(log, " 1  recoverable errors encountered"));
  // The spool is as it was.
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0AAAA1.d", "0AAAA1.x", "0AAAA2.d",
                                      "0AAAA2.x", "0AAAA3.d", "0AAAA3.x",
                                      "0AAAA5.dat", "0AAAA6.x", "0AAAA7BC.d",
                                      "0ABC.d", "0ABC.x", "XAAAA4.d"}));
  EXPECT_EQ(folder.Read("c/SPOOL/0AAAA2.d"), unnamed);
  // The work folder keeps nothing the run made: not the unnamed message's
  // copies, nor the lone control file, nor the long name's data file.
  EXPECT_TRUE(
      Contains(log, "del C:\\WORK\\0*.? - left in the working directory."));
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  EXPECT_EQ(folder.Files("c/BACKUP"), std::vector<std::string>{});
}

}  // namespace
