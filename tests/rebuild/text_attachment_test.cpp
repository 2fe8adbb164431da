// "-text-" entries: the attachment's own lines from the message, found by
// their name parameter, quoted or not, or by the name the part's whole
// header gives where the scan read it from there.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using Files = std::map<std::string, std::string>;
using TextLines = std::vector<std::string>;

// A text part, a text attachment "notes.txt" and, when `with_binary`, a
// binary attachment "data.bin"; names quoted when `quote` is "\"".
std::string NotesMessage(const std::string& quote, bool with_binary) {
  std::string data =
      "From: alice@example.org\n"
      "Subject: notes\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"XYZ\"\n"
      "\n"
      "--XYZ\n"
      "Content-Type: text/plain\n"
      "\n"
      "See the notes.\n"
      "\n"
      "--XYZ\n"
      "Content-Type: text/plain; name=" +
      quote + "Notes.txt" + quote +
      "\n"
      "Content-Disposition: attachment; filename=" +
      quote + "notes.txt" + quote +
      "\n"
      "\n"
      "first note\n"
      "second note\n"
      "\n";
  if (with_binary) {
    data +=
        "--XYZ\n"
        "Content-Type: application/octet-stream; name=" +
        quote + "data.bin" + quote +
        "\n"
        "Content-Transfer-Encoding: base64\n"
        "\n"
        "QUJD\n";
  }
  return data + "--XYZ--\n";
}

const TextLines kKeptText = {"From: alice@example.org",
                             "Subject: notes",
                             "",
                             "--XYZ",
                             "",
                             "See the notes.",
                             ""};

TextLines Concat(std::initializer_list<TextLines> parts) {
  TextLines all;
  for (const TextLines& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(TextAttachmentTest, FollowedByAnotherAttachmentOfTheMessage) {
  struct Case {
    const char* name;
    std::string quote;
  };
  const Case cases[] = {{"quoted names", "\""}, {"unquoted names", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RebuildHarness test;
    const std::string data = NotesMessage(c.quote, true);
    test.AddMessage("0AB123", data, kControl);
    test.fixture_.fs.AddFile("c/work/notes.txt", "first note\r\n");
    test.fixture_.fs.AddFile("c/work/data.bin", "BINARY");
    AddEntry(test.table_,
             {"0AB123", "notes.txt", "notes", "txt", "-text-", 1, 10});
    AddEntry(test.table_,
             {"0AB123", "data.bin", "data", "bin", "binary", 2, 11});
    test.RunAll();

    const TextLines attachment = {
        "Content-Type: text/plain; name=" + c.quote + "Notes.txt" + c.quote,
        "Content-Disposition: attachment; filename=" + c.quote + "notes.txt" +
            c.quote,
        "",
        "first note",
        "second note",
        "",
        "--XYZ",
    };
    const TextLines later_text = {"From: alice@example.org",
                                  "Subject: notes",
                                  " ",
                                  " ",
                                  "",
                                  "--XYZ",
                                  " ",
                                  "",
                                  "See the notes.",
                                  "",
                                  ""};
    EXPECT_EQ(
        test.FolderFiles("c/spool"),
        (Files{{"c/spool/0C01AA.d",
                Lines(Concat({kKeptText, Footer("notes.txt"), attachment}))},
               {"c/spool/0C01AA.x", kNewControlAA},
               {"c/spool/0C01AB.d",
                Lines(Concat({later_text,
                              Footer("data.bin"),
                              {"begin 644 data.bin", "MBINARY", "`", "end"}}))},
               {"c/spool/0C01AB.x",
                "U uucp mailhost\nF D.mailhoC01AB\nI D.mailhoC01AB\n"
                "C rmail bob\nN bob\n"}}));
    EXPECT_EQ(
        test.FolderFiles("c/backup"),
        (Files{{"c/backup/0AB123.d", data}, {"c/backup/0AB123.x", kControl}}));
    EXPECT_EQ(test.FolderFiles("c/work"), Files{});

    const TextLines log = test.fixture_.LogLines();
    const TextLines expected_branch = {
        " Finish creating the message part of *.d file at: C:\\WORK\\temp.txt",
        "-text-",
        " Start adding the 'text/plain' file attachment to the *.d file: "
        "C:\\WORK\\temp.txt",
        "OPEN #2: C:\\WORK\\temp.txt for append as #2",
        "OPEN #3: C:\\WORK\\0AB123.d for input as #3",
        "name=\"notes.txt name=\"data.bin",
        "0AB123   0AB123   current and future names are the same.",
        "CLOSE #3",
        "CLOSE #2",
        " Finish adding 'text/plain' file attachment.",
        " ",
        " Do system cleanup for the *.d file, *.x, ... C:\\WORK\\temp.txt",
    };
    auto at = std::find(log.begin(), log.end(), expected_branch[0]);
    ASSERT_LE(expected_branch.size(), static_cast<std::size_t>(log.end() - at));
    EXPECT_EQ(TextLines(at, at + static_cast<long>(expected_branch.size())),
              expected_branch);
    // The text entry is encoded too; its ".001" is never read but deleted.
    EXPECT_EQ(
        std::count(test.fixture_.commands.begin(), test.fixture_.commands.end(),
                   "uuenview -u C:\\WORK\\notes.txt -od C:\\WORK"),
        1);
  }
}

TEST_F(RebuildTest, LastTextAttachmentRunsToTheMessageEnd) {
  const std::string data = NotesMessage("", false);
  AddMessage("0AB123", data, kControl);
  fixture_.fs.AddFile("c/work/notes.txt", "first note\r\n");
  AddEntry(table_, {"0AB123", "notes.txt", "notes", "txt", "-text-", 1, 10});
  RunAll();

  EXPECT_EQ(
      fixture_.fs.FileBytes("c/spool/0C01AA.d"),
      Lines(Concat({kKeptText,
                    Footer("notes.txt"),
                    {"Content-Type: text/plain; name=Notes.txt",
                     "Content-Disposition: attachment; filename=notes.txt", "",
                     "first note", "second note", "", "--XYZ--"}})));
  const TextLines log = fixture_.LogLines();
  // The entry after the last one, never written, shows as blanks.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "name=\"notes.txt name=\"" + std::string(50, ' ')),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "0AB123   " + std::string(8, ' ') +
                          " current and future names are different."),
            log.end());
}

// The name occurs on no line of the message, so the copy never starts. There is no other.txt in
// c/work either, yet no note is added: the note belongs to entries that read the encoder's output.
TEST_F(RebuildTest, TextAttachmentNamedNowhereGivesAnEmptyPart) {
  AddMessage("0AB123", NotesMessage("\"", false), kControl);
  AddEntry(table_, {"0AB123", "other.txt", "other", "txt", "-text-", 1, 10});
  RunAll();
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.d"),
            Lines(Concat({kKeptText, Footer("other.txt")})));
}

// A text attachment is found by the name the scan gave it: a "name=" value
// (its encoded words decoded), or, where the classic rule finds no name on
// the Content-Type line or the next, the name of the part's whole header
// (RFC 2231). The copy starts at the first line that names it and stops
// before the first line that names the next attachment of the message.
TEST(TextAttachmentTest, FoundByTheNameItsHeaderGives) {
  struct Case {
    const char* name;
    TextLines text_part;  // the text attachment's part, header and body
    std::string orig;     // its OrigName
    TextLines next_part;  // the next attachment's
    std::string next_orig;
    TextLines copied;  // what the new message holds after the footer
  };
  const Case cases[] = {
      {"RFC 2231 names two lines below the type",
       {"Content-Type: text/plain; charset=utf-8",
        "Content-Transfer-Encoding: 8bit", "Content-Disposition: attachment;",
        "\tfilename*=utf-8''gr%C3%BC%C3%9Fe.txt", "",
        "Gr\xc3\xbc\xc3\x9f"
        "e"},
       "gr\x81\xe1"  // the scan's name, in code page 437
       "e.txt",
       {"Content-Type: application/octet-stream",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; filename*=utf-8''data.bin", "",
        "QUJD"},
       "data.bin",
       {"Content-Type: text/plain; charset=utf-8",
        "Content-Transfer-Encoding: 8bit", "Content-Disposition: attachment;",
        "\tfilename*=utf-8''gr%C3%BC%C3%9Fe.txt", "",
        "Gr\xc3\xbc\xc3\x9f"
        "e",
        "--XYZ"}},
      {"an RFC 2047 name on the type line",
       {"Content-Type: text/plain; name=\"=?utf-8?q?R=C3=A9sum=C3=A9.txt?=\"",
        "", "cv"},
       "r\x82sum\x82.txt",  // the scan's name, in code page 437
       {"Content-Type: application/octet-stream; name=\"data.bin\"",
        "Content-Transfer-Encoding: base64", "", "QUJD"},
       "data.bin",
       {"Content-Type: text/plain; name=\"=?utf-8?q?R=C3=A9sum=C3=A9.txt?=\"",
        "", "cv", "--XYZ"}},
      // The classic rule finds the next name on the line after its type
      // line: the copy stops there, the type line is copied.
      {"the next name on the line after its type line",
       {"Content-Type: text/plain; name=\"notes.txt\"", "", "a note"},
       "notes.txt",
       {"Content-Type: application/octet-stream;", " name=\"data.bin\"",
        "Content-Transfer-Encoding: base64", "", "QUJD"},
       "data.bin",
       {"Content-Type: text/plain; name=\"notes.txt\"", "", "a note", "--XYZ",
        "Content-Type: application/octet-stream;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLines message = {"From: alice@example.org",
                         "Subject: notes",
                         "MIME-Version: 1.0",
                         "Content-Type: multipart/mixed; boundary=\"XYZ\"",
                         "",
                         "--XYZ",
                         "Content-Type: text/plain",
                         "",
                         "Text.",
                         "--XYZ"};
    message.insert(message.end(), c.text_part.begin(), c.text_part.end());
    message.push_back("--XYZ");
    message.insert(message.end(), c.next_part.begin(), c.next_part.end());
    message.push_back("--XYZ--");
    std::string data;
    for (const std::string& line : message) data += line + "\n";
    RebuildHarness test;
    test.AddMessage("0AB123", data, kControl);
    test.fixture_.fs.AddFile("c/work/notes.txt", "x");
    test.fixture_.fs.AddFile("c/work/data.bin", "ABC");
    AddEntry(test.table_, {"0AB123", c.orig, "notes", "txt", "-text-", 1, 9});
    AddEntry(test.table_,
             {"0AB123", c.next_orig, "data", "bin", "binary", 2, 9});
    test.RunAll();
    const TextLines kept = {
        "From: alice@example.org", "Subject: notes", "", "--XYZ", "", "Text."};
    EXPECT_EQ(test.fixture_.fs.FileBytes("c/spool/0C01AA.d"),
              Lines(Concat({kept, Footer(c.orig), c.copied})));
  }
}

}  // namespace
}  // namespace rebuild_test
