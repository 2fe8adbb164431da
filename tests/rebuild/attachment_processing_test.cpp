// Whole entries through ProcessAttachment and Delivery: the new messages,
// control files, folders and log lines of ordinary messages.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rebuild/rebuild.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using Files = std::map<std::string, std::string>;
using LogLines = std::vector<std::string>;

// The text part of the test messages: lines 1 to 12.
const LogLines kTextPart = {
    "From: alice@example.org",
    "Subject: the files",
    "MIME-Version: 1.0",
    "Content-Type: multipart/mixed; boundary=\"XYZ\"",
    "",
    "This is a multi-part message in MIME format.",
    "",
    "--XYZ",
    "Content-Type: text/plain; charset=\"iso-8859-1\"",
    "",
    "Hello Bob, here are the files.",
    "",
};
// What the header-line filter keeps of it for a message's first entry ...
const LogLines kKeptText = {
    "From: alice@example.org",
    "Subject: the files",
    "",
    "",
    "--XYZ",
    "",
    "Hello Bob, here are the files.",
    "",
};
// ... and what a later entry writes (TextLines one more than the first's).
const LogLines kLaterText = {
    "From: alice@example.org",
    "Subject: the files",
    " ",
    " ",
    "",
    " ",
    "",
    "--XYZ",
    " ",
    "",
    "Hello Bob, here are the files.",
    "",
    "",
};

// One base64 part per name, after kTextPart.
std::string Message(const std::vector<std::string>& names) {
  std::string data = Lines(kTextPart);
  for (const std::string& name : names) {
    data += "--XYZ\nContent-Type: application/octet-stream; name=\"" + name +
            "\"\nContent-Transfer-Encoding: base64\n\nQUJD\n";
  }
  return data + "--XYZ--\n";
}

LogLines Concat(std::initializer_list<LogLines> parts) {
  LogLines all;
  for (const LogLines& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(RebuildTest, OneBinaryAttachment) {
  const std::string data = Message({"photo.jpg"});
  AddMessage("0AB123", data, kControl);
  fixture_.fs.AddFile("c/work/photo.jpg", "JPEGDATA");
  AddEntry(table_, {"0AB123", "photo.jpg", "photo", "jpg", "binary", 1, 12});

  RunAll();

  const std::string new_data =
      Lines(Concat({kKeptText,
                    Footer("photo.jpg"),
                    {"begin 644 photo.jpg", "MJPEGDATA", "`", "end"}}));
  EXPECT_EQ(FolderFiles("c/spool"),
            (Files{{"c/spool/0C01AA.d", new_data},
                   {"c/spool/0C01AA.x", kNewControlAA}}));
  EXPECT_EQ(FolderFiles("c/backup"), (Files{{"c/backup/0AB123.d", data},
                                            {"c/backup/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});

  const LogLines expected_log = {
      " ",
      " Processing Message: 0AB123 Attachment name: photo.jpg",
      " ",
      "uudeview -i C:\\WORK\\0AB123.d -p C:\\WORK",
      "uuenview -u C:\\WORK\\photo.jpg -od C:\\WORK",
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
      " Start reading each line of file: C:\\WORK\\0AB123.x",
      "CLOSE #5",
      "dos2unix.com C:\\WORK\\0AB123.x",
      " Finished reading each line of file: C:\\WORK\\0AB123.x",
      "OPEN #4: C:\\WORK\\0C01AA.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AA.x",
      " Start creating the *.d file at: C:\\WORK\\temp.txt - the text part of "
      "message.",
      "OPEN #2: C:\\WORK\\temp.txt for output as #2",
      "CLOSE #2",
      " Finish creating the message part of *.d file at: C:\\WORK\\temp.txt",
      "binary",
      " Start adding the UU encoded file to the *.d file: C:\\WORK\\temp.txt",
      "OPEN #2: C:\\WORK\\temp.txt for append as #2",
      "OPEN #3: C:\\WORK\\photo.001 for input as #3",
      "CLOSE #2",
      "CLOSE #3",
      " Finish adding the UU file to the *.d file: C:\\WORK\\temp.txt",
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
      "del C:\\WORK\\photo.jpg - decoded file attachment.",
      "del C:\\WORK\\photo.001 - the UU version of file",
  };
  EXPECT_EQ(fixture_.LogLines(), expected_log);

  const LogLines expected_commands = {
      "uudeview -i C:\\WORK\\0AB123.d -p C:\\WORK",
      "uuenview -u C:\\WORK\\photo.jpg -od C:\\WORK",
      "unix2dos.com C:\\WORK\\0AB123.d",
      "dos2unix.com C:\\WORK\\0AB123.d",
      "unix2dos.com C:\\WORK\\0AB123.x",
      "dos2unix.com C:\\WORK\\0AB123.x",
      "dos2unix.com C:\\WORK\\0C01AA.x",
      "dos2unix.com C:\\WORK\\temp.txt",
      "copy C:\\WORK\\temp.txt C:\\WORK\\0C01AA.d",
      "del C:\\WORK\\temp.txt",
      "copy C:\\WORK\\0C01AA.? C:\\SPOOL",
      "del C:\\WORK\\0C01AA.?",
      "copy C:\\SPOOL\\0AB123.? C:\\BACKUP",
      "del C:\\WORK\\0AB123.?",
      "del C:\\WORK\\photo.jpg",
      "del C:\\WORK\\photo.001",
      // The original leaves once a flush covers its replacements: with a
      // single message, at the end.
      "del C:\\SPOOL\\0AB123.?",
  };
  EXPECT_EQ(fixture_.commands, expected_commands);
  EXPECT_EQ(fixture_.console.screen, LogLines{});
  EXPECT_EQ(fixture_.context.ErrorCount, 0);
}

// Every file put into the spool or the backup folder was written under
// another name and renamed into place.
TEST_F(RebuildTest, DeliveredFilesAppearWhole) {
  AddMessage("0AB123", Message({"photo.jpg"}), kControl);
  fixture_.fs.AddFile("c/work/photo.jpg", "JPEGDATA");
  AddEntry(table_, {"0AB123", "photo.jpg", "photo", "jpg", "binary", 1, 12});
  RunAll();
  // Holds the targets of the renames, in the same form as the keys of FolderFiles(), such as
  // "c/spool/0C01AA.d". A file written straight to its final name would be in the folder but not
  // in this set.
  std::set<std::string> renamed_to;
  for (const auto& [from, to] : fixture_.fs.renamed) renamed_to.insert(to);
  for (const char* dir : {"c/spool", "c/backup"}) {
    for (const auto& [path, bytes] : FolderFiles(dir)) {
      SCOPED_TRACE(path);
      EXPECT_EQ(renamed_to.count(path), 1u);
    }
  }
}

TEST_F(RebuildTest, ThreeAttachmentsInOneMessage) {
  const std::string data = Message({"photo.jpg", "b.pdf", "c.zip"});
  AddMessage("0AB123", data, kControl);
  fixture_.fs.AddFile("c/work/photo.jpg", "JPEGDATA");
  fixture_.fs.AddFile("c/work/b.pdf", "PDFDATA");
  fixture_.fs.AddFile("c/work/c.zip", "ZIPDATA");
  AddEntry(table_, {"0AB123", "photo.jpg", "photo", "jpg", "binary", 1, 12});
  AddEntry(table_, {"0AB123", "b.pdf", "b", "pdf", "binary", 2, 13});
  AddEntry(table_, {"0AB123", "c.zip", "c", "zip", "binary", 3, 13});

  RunOne(1);
  // The old pair stays until the message's last entry.
  Files work = {{"c/work/0AB123.d", data},
                {"c/work/0AB123.x", kControl},
                {"c/work/b.pdf", "PDFDATA"},
                {"c/work/c.zip", "ZIPDATA"}};
  EXPECT_EQ(FolderFiles("c/work"), work);
  EXPECT_EQ(fixture_.fs.HasFile("c/spool/0AB123.d"), true);
  const std::size_t log_after_first = fixture_.LogLines().size();
  RunOne(2);
  work.erase("c/work/b.pdf");
  EXPECT_EQ(FolderFiles("c/work"), work);
  EXPECT_EQ(fixture_.fs.HasFile("c/spool/0AB123.x"), true);
  const LogLines second_entry(fixture_.LogLinesFrom(log_after_first));
  RunOne(3);
  rebuild::FinishRemovals(fixture_.context, state_);

  const auto control = [](const std::string& code) {
    return "U uucp mailhost\nF D.mailho" + code + "\nI D.mailho" + code +
           "\nC rmail bob\nN bob\n";
  };
  EXPECT_EQ(
      FolderFiles("c/spool"),
      (Files{
          {"c/spool/0C01AA.d",
           Lines(Concat({kKeptText,
                         Footer("photo.jpg"),
                         {"begin 644 photo.jpg", "MJPEGDATA", "`", "end"}}))},
          {"c/spool/0C01AA.x", control("C01AA")},
          {"c/spool/0C01AB.d",
           Lines(Concat({kLaterText,
                         Footer("b.pdf"),
                         {"begin 644 b.pdf", "MPDFDATA", "`", "end"}}))},
          {"c/spool/0C01AB.x", control("C01AB")},
          {"c/spool/0C01AC.d",
           Lines(Concat({kLaterText,
                         Footer("c.zip"),
                         {"begin 644 c.zip", "MZIPDATA", "`", "end"}}))},
          {"c/spool/0C01AC.x", control("C01AC")},
      }));
  EXPECT_EQ(FolderFiles("c/backup"), (Files{{"c/backup/0AB123.d", data},
                                            {"c/backup/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), Files{});

  const LogLines expected_second = {
      " ",
      " Processing Message: 0AB123 Attachment name: b.pdf",
      " skip uudeview step because this was done for this file already.",
      "uuenview -u C:\\WORK\\b.pdf -od C:\\WORK",
      " Skip cleaning out message.",
      " ",
      " Going to MultiFile routine.",
      "OPEN #4: C:\\WORK\\0C01AB.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AB.x",
      " Start creating the *.d file at: C:\\WORK\\temp.txt - the text part of "
      "message.",
      "OPEN #2: C:\\WORK\\temp.txt for output as #2",
      "CLOSE #2",
      " Finish creating the message part of *.d file at: C:\\WORK\\temp.txt",
      "binary",
      " Start adding the UU encoded file to the *.d file: C:\\WORK\\temp.txt",
      "OPEN #2: C:\\WORK\\temp.txt for append as #2",
      "OPEN #3: C:\\WORK\\b.001 for input as #3",
      "CLOSE #2",
      "CLOSE #3",
      " Finish adding the UU file to the *.d file: C:\\WORK\\temp.txt",
      " ",
      " Do system cleanup for the *.d file, *.x, ... C:\\WORK\\temp.txt",
      "copy C:\\WORK\\temp.txt C:\\WORK\\0C01AB.d - rename in working "
      "directory.",
      "del C:\\WORK\\temp.txt - delete from working directory.",
      "copy C:\\WORK\\0C01AB.? C:\\SPOOL - copy to incoming directory.",
      "del C:\\WORK\\0C01AB.? - delete from working directory.",
      "copy C:\\SPOOL\\0AB123.? C:\\BACKUP copy to backup directory",
      "del C:\\WORK\\0AB123.? - in the working directory.",
      "del C:\\SPOOL\\0AB123.? - in the incoming directory.",
      "del C:\\WORK\\b.pdf - decoded file attachment.",
      "del C:\\WORK\\b.001 - the UU version of file",
  };
  EXPECT_EQ(second_entry, expected_second);

  // The old pair's deletions ran once, after the third entry.
  int deletions = 0;
  for (const std::string& command : fixture_.commands) {
    if (command == "del C:\\SPOOL\\0AB123.?" ||
        command == "del C:\\WORK\\0AB123.?") {
      ++deletions;
    }
  }
  EXPECT_EQ(deletions, 2);
  const std::size_t count = fixture_.commands.size();
  ASSERT_GE(count, 2u);
  EXPECT_EQ(fixture_.commands[count - 2], "del C:\\WORK\\c.001");
  EXPECT_EQ(fixture_.commands[count - 1], "del C:\\SPOOL\\0AB123.?");
}

// The attachment's header is the first line of the message, so no text stands before it and the
// entry carries -1 as its number of text lines. A negative number has to mean no text at all.
TEST_F(RebuildTest, TextPartOfZeroLinesStartsWithTheFooter) {
  const std::string data =
      "Content-Type: application/pdf; name=\"b.pdf\"\n\nPDF\n";
  AddMessage("0AB123", data, kControl);
  fixture_.fs.AddFile("c/work/b.pdf", "PDFDATA");
  AddEntry(table_, {"0AB123", "b.pdf", "b", "pdf", "binary", 1, -1});
  RunAll();
  // The footer comes first, with no empty line before it and none of the message's own three
  // lines.
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.d"),
            Lines(Concat({Footer("b.pdf"),
                          {"begin 644 b.pdf", "MPDFDATA", "`", "end"}})));
}

// The text part is not limited to 300 lines.
TEST_F(RebuildTest, ALongTextPartIsKeptWhole) {
  LogLines text;
  for (int i = 1; i <= 350; ++i) text.push_back("line " + std::to_string(i));
  const std::string data =
      Lines(text) + "Content-Type: application/pdf; name=\"b.pdf\"\n\nPDF\n";
  AddMessage("0AB123", data, kControl);
  fixture_.fs.AddFile("c/work/b.pdf", "PDFDATA");
  AddEntry(table_, {"0AB123", "b.pdf", "b", "pdf", "binary", 1, 350});
  RunAll();
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.d"),
            Lines(Concat({text,
                          Footer("b.pdf"),
                          {"begin 644 b.pdf", "MPDFDATA", "`", "end"}})));
}

}  // namespace
}  // namespace rebuild_test
