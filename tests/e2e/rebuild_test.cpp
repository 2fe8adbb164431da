// Whole runs that rebuild mail: the new messages line by line, their control
// files, the backup, and the two recoveries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;
using testing_support::ControlFile;
using testing_support::MimeMessage;
using testing_support::RandomBytes;

// ATTXFER_VERSION has to be a string literal macro, because it is joined to its neighbours by the
// compiler. The footer checks therefore follow the version of the build and need no edit when it
// changes.
const char kIdentification[] =
    " ATTXFER version " ATTXFER_VERSION
    " - MIME to UU attachment converter for UUCP mail";

// Builds the six lines that stand between the message text and the attachment in each new message.
// The lines of a single blank are not empty lines, and the comparisons tell the two apart.
std::vector<std::string> Footer(const std::string& orig_name) {
  std::string padded = orig_name;
  // The name field is exactly 50 characters: "data.bin" gets 42 trailing blanks. resize would also
  // cut a longer name to its first 50 characters, so a test with such a name has to expect the
  // cut.
  padded.resize(50, ' ');
  return {" ", " This file attachment processed by:",       kIdentification,
          " ", " Original attachment File Name: " + padded, " "};
}

// The first `count` lines of a file with LF ends.
std::vector<std::string> Head(const std::string& bytes, std::size_t count) {
  std::vector<std::string> lines = SplitLines(bytes, false);
  // A file with fewer than `count` lines comes back as it is, so a short message shows up as a
  // failed comparison and not as an access past the end.
  if (lines.size() > count) lines.resize(count);
  return lines;
}

// Matches whole lines only. Leading blanks, trailing blanks and the final period all count, which
// matters because the screen and the log word the same event slightly differently.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Follows one pair through a complete run: it starts in SPOOL, and afterwards the new pair is in
// SPOOL, the old one in BACKUP and nothing in WORK. The content of the new files and the order of
// the log lines are checked after that.
TEST(RebuildTest, OneBinaryAttachment) {
  TempFolder folder;
  folder.StandardLayout();
  const std::string payload = RandomBytes(3000, 1);
  const std::string data =
      MimeMessage("one", "Hello,\nthe file.\n",
                  {{"data.bin", "application/octet-stream", payload}});
  const std::string control = ControlFile("0AAAA1");
  folder.Write("c/SPOOL/0AAAA1.d", data);
  folder.Write("c/SPOOL/0AAAA1.x", control);

  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The whole listing is compared, so this shows both that the new pair arrived and that 0AAAA1
  // left. A stray extra file would fail it too.
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA1.d"), data);
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA1.x"), control);

  const std::string message = folder.Read("c/SPOOL/0C01AA.d");
  // The input has LF ends, and the rebuilt message must keep them: one CR anywhere fails here,
  // before the line comparisons below.
  EXPECT_EQ(message.find('\r'), std::string::npos);
  // The headers and text as the first entry writes them: the MIME header lines are gone, of the
  // message and of its text part alike, while the boundary line stays.
  std::vector<std::string> expected = {
      "From sender@example.com Mon Dec 21 09:15:00 2026",
      "From: Sender <sender@example.com>",
      "To: user@example.org",
      "Subject: one",
      "",
      "--------------0123456789ABCDEF",
      "",
      "Hello,",
      "the file.",
      ""};
  for (const std::string& line : Footer("data.bin")) expected.push_back(line);
  expected.push_back("begin 644 data.bin");
  // Compares 17 lines: ten of headers and text, six of footer and the "begin" line. The length
  // comes from `expected`, so a line added there widens the check by itself.
  EXPECT_EQ(Head(message, expected.size()), expected);
  std::vector<std::string> lines = SplitLines(message, false);
  // Must stop the test on failure, since end() - 2 below is only valid with at least two lines.
  ASSERT_GE(lines.size(), 2u);
  // A lone backquote is the UU line of length zero that closes the data, and "end" has to follow
  // it as the last line of the message.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"`", "end"}));
  // Decoding with an outside tool proves the block is valid UU data. Comparing with a one-element
  // list also proves that there is exactly one block.
  EXPECT_EQ(e2e::DecodedBlocks(message), std::vector<std::string>{payload});
  // Line 1 has 14 characters: K is 5, so lines 2 and 3 keep 9 characters.
  EXPECT_EQ(folder.Read("c/SPOOL/0C01AA.x"),
            "U uucp gateway\nF D.gatewC01AA\nI D.gatewC01AA\nC rmail user\n");

  std::vector<std::string> log = folder.LogLines();
  // The order is the rule being kept: the new pair reaches SPOOL first, then the old pair is
  // copied to BACKUP, and only then is it deleted from SPOOL. The decoded file and its UU form go
  // last.
  const std::vector<std::string> delivery = {
      " ",
      " Do system cleanup for the *.d file, *.x, ... C:\\WORK\\temp.txt",
      "copy C:\\WORK\\temp.txt C:\\WORK\\0C01AA.d - rename in working "
      "directory.",
      "del C:\\WORK\\temp.txt - delete from working directory.",
      "copy C:\\WORK\\0C01AA.? C:\\SPOOL - copy to incoming directory.",
      "del C:\\WORK\\0C01AA.? - delete from working directory.",
      "copy C:\\SPOOL\\0AAAA1.? C:\\BACKUP copy to backup directory",
      "del C:\\WORK\\0AAAA1.? - in the working directory.",
      "del C:\\SPOOL\\0AAAA1.? - in the incoming directory.",
      "del C:\\WORK\\data.bin - decoded file attachment.",
      "del C:\\WORK\\data.001 - the UU version of file"};
  // std::search wants the eleven lines next to each other, so a line logged in between fails the
  // test just as a missing or swapped one does.
  auto at =
      std::search(log.begin(), log.end(), delivery.begin(), delivery.end());
  EXPECT_NE(at, log.end()) << "the eleven delivery lines";
  EXPECT_TRUE(Contains(log, " 1  files with attachments processed."));
  EXPECT_TRUE(Contains(SplitLines(r.out, false),
                       "Finished processing messages with file attachments."));
}

// Mixes two encoded attachments with a plain text one, because text is copied into its message as
// lines while the others become UU blocks. The `true` on song.mp3 puts its name on the line after
// Content-Type.
TEST(RebuildTest, ThreeAttachmentsOfOneMessage) {
  TempFolder folder;
  folder.StandardLayout();
  const std::string photo = RandomBytes(5000, 2), song = RandomBytes(700, 3);
  const std::string data =
      MimeMessage("three", "Three files.\n",
                  {{"photo.jpg", "image/jpeg", photo},
                   {"notes.txt", "text/plain", "line one\nline two\n"},
                   {"song.mp3", "audio/mpeg", song, true}});
  folder.Write("c/SPOOL/0AAAA2.d", data);
  folder.Write("c/SPOOL/0AAAA2.x", ControlFile("0AAAA2"));
  ASSERT_EQ(folder.Run().status, 0);

  // Each attachment gets a message of its own, coded in the order of the parts: AA for the photo,
  // AB for the notes, AC for the song.
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0C01AA.d", "0C01AA.x", "0C01AB.d",
                                      "0C01AB.x", "0C01AC.d", "0C01AC.x"}));
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA2.d"), data);
  EXPECT_EQ(e2e::DecodedBlocks(folder.Read("c/SPOOL/0C01AA.d")),
            std::vector<std::string>{photo});
  EXPECT_EQ(e2e::DecodedBlocks(folder.Read("c/SPOOL/0C01AC.d")),
            std::vector<std::string>{song});

  // Later entries write a one-blank line where the first dropped a header,
  // and an empty line for the text line the first entry did not read.
  std::vector<std::string> later_text = {
      "From sender@example.com Mon Dec 21 09:15:00 2026",
      "From: Sender <sender@example.com>",
      "To: user@example.org",
      "Subject: three",
      " ",
      " ",
      " ",
      "",
      " ",
      "--------------0123456789ABCDEF",
      " ",
      " ",
      "",
      "Three files.",
      "",
      ""};
  // Works on a copy, since `later_text` is needed again for the head of the third message.
  std::vector<std::string> text_message = later_text;
  for (const std::string& line : Footer("notes.txt"))
    text_message.push_back(line);
  for (const char* line :
       {"Content-Type: text/plain; name=\"notes.txt\"",
        "Content-Transfer-Encoding: 7bit", "Content-Disposition: attachment;",
        " filename=\"notes.txt\"", "", "line one", "line two", "",
        // Copying stops at the line that names the next attachment, which
        // stands below its Content-Type line here.
        "--------------0123456789ABCDEF", "Content-Type: audio/mpeg;"})
    text_message.push_back(line);
  // This message is compared to its last line, so it also shows that no UU block follows the
  // copied text. The third one below is compared only over its headers and text; its block was
  // decoded above.
  EXPECT_EQ(SplitLines(folder.Read("c/SPOOL/0C01AB.d"), false), text_message);
  EXPECT_EQ(Head(folder.Read("c/SPOOL/0C01AC.d"), later_text.size()),
            later_text);
  EXPECT_EQ(folder.Read("c/SPOOL/0C01AC.x"),
            "U uucp gateway\nF D.gatewC01AC\nI D.gatewC01AC\nC rmail user\n");

  // The old pair leaves the spool only with the third entry.
  std::vector<std::string> log = folder.LogLines();
  // The line is logged once for each of the three attachments, so finding it in the log does not
  // by itself tell that the pair has left the spool.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "del C:\\SPOOL\\0AAAA2.? - in the incoming directory."),
            3);
}

TEST(RebuildTest, MissingControlFileLeavesTheMessageAsItArrived) {
  TempFolder folder;
  folder.StandardLayout();
  const std::string data = MimeMessage(
      "no control", "Text.\n", {{"a.bin", "application/octet-stream", "abc"}});
  folder.Write("c/SPOOL/0AAAA1.d", data);
  e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(folder.Files("c/SPOOL"), std::vector<std::string>{"0AAAA1.d"});
  EXPECT_EQ(folder.Read("c/SPOOL/0AAAA1.d"), data);
  EXPECT_EQ(folder.Files("c/BACKUP"), std::vector<std::string>{});
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  std::vector<std::string> screen = SplitLines(r.out, false);
  // On the screen the error has no leading blank and the count ends with a period; in the log,
  // checked below, it is the other way round on both points.
  EXPECT_TRUE(Contains(screen, "ERROR: The '0AAAA1.x' file is missing."));
  EXPECT_TRUE(Contains(screen, " 1  recoverable errors encountered."));
  std::vector<std::string> log = folder.LogLines();
  EXPECT_TRUE(Contains(log, " ERROR: The '0AAAA1.x' file is missing."));
  EXPECT_TRUE(Contains(log,
                       " The message file (.d) can't be processed without the "
                       "control file (.x)."));
  EXPECT_TRUE(Contains(log, " 1  recoverable errors encountered"));
}

// A part in a transfer encoding the program cannot decode: the
// administrator is told as for a missing encoded attachment (the screen,
// the log, Status "error", the notice address on the fifth control line),
// and nothing is left only in the backup: after the note the reader gets
// the body as it stands, UU-encoded under its name (sharutils' uudecode
// gives its lines back).
TEST(RebuildTest, UnknownTransferEncodingIsNotedAndSentAsItStands) {
  TempFolder folder;
  folder.StandardLayout("notify@example.org");
  const std::string data = e2e::UnknownEncodingMessage();
  // The body begins after the first empty line below the last "x-binhex", which skips the rest of
  // that part's header. It ends before the line end that precedes the next boundary.
  const std::size_t body = data.find("\n\n", data.rfind("x-binhex")) + 2;
  const std::string lines = data.substr(body, data.find("\n--", body) - body);
  folder.Write("c/SPOOL/0AAAA1.d", data);
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1") + "Z fifth line\n");
  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out;

  const std::string message = folder.Read("c/SPOOL/0C01AA.d");
  // Ending the expected run with the "begin" line ties the note to the block: the search succeeds
  // only if the UU data starts directly after the last sentence of the note.
  std::vector<std::string> note = Footer("photo.hqx");
  for (const char* line :
       {" ", "There was no MIME encoded file attached to this message.",
        "ERROR: The 'photo.hqx' file is missing.",
        "The file follows as it arrived, not decoded.", "begin 644 photo.hqx"})
    note.emplace_back(line);
  const std::vector<std::string> message_lines = SplitLines(message, false);
  EXPECT_NE(std::search(message_lines.begin(), message_lines.end(),
                        note.begin(), note.end()),
            message_lines.end())
      << message;
  // The block decodes to CRLF line ends although the message arrived with LF. The last line gets
  // its end here as well, which the cut above had left off.
  std::string crlf;
  for (const std::string& line : SplitLines(lines, false)) {
    crlf += line + "\r\n";
  }
  // Makes sure the sample gave a body of real length; with an empty or tiny one, the comparison of
  // the decoded block would prove little.
  ASSERT_GT(SplitLines(lines, false).size(), 20u);
  EXPECT_EQ(e2e::DecodedBlocks(message), std::vector<std::string>{crlf});
  EXPECT_EQ(folder.Read("c/SPOOL/0C01AA.x"),
            "U uucp gateway\nF D.gatewC01AA\nI D.gatewC01AA\nC rmail user\n"
            "Z fifth line notify@example.org\n");

  const std::vector<std::string> screen = SplitLines(r.out, false);
  const std::vector<std::string> log = folder.LogLines();
  // The screen and the log carry the same two sentences, the log with one blank in front. `line`
  // is a copy so that the blank can be added, and the pointer tells which list is being checked.
  // They name photo.001, whereas the note in the message names photo.hqx.
  for (const std::vector<std::string>* lines : {&screen, &log}) {
    for (std::string line : {"There was no MIME encoded file attached to this "
                             "message.",
                             "ERROR: The 'photo.001' file is missing."}) {
      if (lines == &log) line = " " + line;
      EXPECT_TRUE(Contains(*lines, line)) << line;
    }
  }
  EXPECT_TRUE(Contains(screen, " 1  recoverable errors encountered."));
  EXPECT_TRUE(Contains(log, " 1  recoverable errors encountered"));
  std::string row = "binary error photo.hqx";
  // The row is 63 characters: "binary " and "error " take 7 and 6, and the name is padded to 50.
  row.resize(13 + 50, ' ');
  EXPECT_TRUE(Contains(log, row));
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA1.d"), data);
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
}

// A missing encoded attachment (a forward nested deeper than the decoder
// copies) is noted in its new message, which is still delivered, with the
// notice address in its control file.
TEST(RebuildTest, AMissingAttachmentIsNotedInTheMessage) {
  TempFolder folder;
  folder.StandardLayout("notify@example.org");
  const std::string data = testing_support::NestedForwards();
  folder.Write("c/SPOOL/0AAAA1.d", data);
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1") + "Z fifth line\n");
  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out;

  std::vector<std::string> message =
      SplitLines(folder.Read("c/SPOOL/0C01AE.d"), false);
  // Six footer lines and three note lines make nine, and end() - 9 below needs at least that many.
  ASSERT_GE(message.size(), 9u);
  std::vector<std::string> tail(message.end() - 9, message.end());
  std::vector<std::string> expected = Footer("forward.eml");
  for (const char* line :
       {" ", "There was no MIME encoded file attached to this message.",
        "ERROR: The 'forwar~4.eml' file is missing."})
    expected.push_back(line);
  // The note has to be the very end of the message: with nothing to send, no "begin" line follows.
  // The footer keeps the name from the mail, forward.eml, while the error line uses the short
  // working name forwar~4.eml.
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(folder.Read("c/SPOOL/0C01AE.x"),
            "U uucp gateway\nF D.gatewC01AE\nI D.gatewC01AE\nC rmail user\n"
            "Z fifth line notify@example.org\n");
  std::vector<std::string> log = folder.LogLines();
  EXPECT_TRUE(Contains(log, " ERROR: The 'forwar~4.001' file is missing."));
  EXPECT_TRUE(Contains(SplitLines(r.out, false),
                       " 1  recoverable errors encountered."));
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA1.d"), data);
}

// Two text attachments of one name each carry their own text, in three
// orders: before, between and after a binary attachment of another name.
TEST(RebuildTest, SameNamedTextAttachmentsEachCarryTheirOwnText) {
  // Neither text contains the other, so a plain search can tell whose text a message carries.
  const std::string first = "The first notes.\nLine two of the first.\n";
  const std::string second = "The second notes.\n";
  const std::string pdf = testing_support::RandomBytes(300, 5);
  using Attachments = std::vector<testing_support::Attachment>;
  const std::vector<Attachments> orders = {
      {{"notes.txt", "text/plain", first},
       {"notes.txt", "text/plain", second},
       {"report.pdf", "application/pdf", pdf}},
      {{"notes.txt", "text/plain", first},
       {"report.pdf", "application/pdf", pdf},
       {"notes.txt", "text/plain", second}},
      {{"report.pdf", "application/pdf", pdf},
       {"notes.txt", "text/plain", first},
       {"notes.txt", "text/plain", second}},
  };
  // A fresh folder for each order makes the codes start at C01AA every time, so codes[i] belongs
  // to attachments[i].
  for (const Attachments& attachments : orders) {
    TempFolder folder;
    folder.StandardLayout();
    folder.Write("c/SPOOL/0AAAA1.d",
                 MimeMessage("notes", "Two notes.\n", attachments));
    folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    const e2e::RunResult r = folder.Run();
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string codes[] = {"C01AA", "C01AB", "C01AC"};
    int seen = 0;
    for (std::size_t i = 0; i < attachments.size(); ++i) {
      const std::string message = folder.Read("c/SPOOL/0" + codes[i] + ".d");
      if (attachments[i].name != "notes.txt") continue;
      SCOPED_TRACE(message);
      // In all three orders the first notes.txt holds `first` and the next one `second`, so
      // counting those met so far picks the right text. The PDF is skipped above and does not move
      // the count.
      const std::string& own = seen++ == 0 ? first : second;
      const std::string& other = own == first ? second : first;
      // The footer, then the part's own lines: its header, its text.
      EXPECT_NE(message.find(own), std::string::npos);
      EXPECT_EQ(message.find(other), std::string::npos);
      EXPECT_EQ(message.find("begin 644"), std::string::npos);
    }
    // Guards the loop itself: if no attachment matched the name, the checks inside would never
    // have run and the test would pass empty.
    EXPECT_EQ(seen, 2);
  }
}

// Nothing is left only in the backup, and nothing that is no file is
// delivered: a name whose encoded words decode to nothing is named as a
// nameless part (its bytes arrive), and an external body (a reference to
// content stored elsewhere) gets no new message, nor does the header it
// holds.
TEST(RebuildTest, AnEmptyEncodedNameArrivesAndAnExternalBodyDoesNot) {
  TempFolder folder;
  folder.StandardLayout();
  const std::string image = testing_support::RandomBytes(200, 9);
  const std::string data =
      "From: a@example.org\nSubject: odd parts\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
      "Content-Type: text/plain\n\nTwo odd parts.\n--b\n"
      "Content-Type: message/external-body; access-type=URL;\n"
      " URL=\"https://example.org/big.pdf\"\n\n"
      "Content-Type: application/pdf; name=\"big.pdf\"\n\n--b\n"
      "Content-Type: image/png; name=\"=?UTF-8?B?\?=\"\n"
      "Content-Transfer-Encoding: base64\n\n" +
      testing_support::Base64(image) + "--b--\n";
  folder.Write("c/SPOOL/0AAAA1.d", data);
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out;
  // One pair for two odd parts: the image takes the first code, so the external body did not use
  // one up.
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
  const std::string message = folder.Read("c/SPOOL/0C01AA.d");
  EXPECT_NE(message.find(" Original attachment File Name: part1.png"),
            std::string::npos);
  EXPECT_EQ(e2e::DecodedBlocks(message), std::vector<std::string>{image});
  EXPECT_EQ(message.find("big.pdf\"\n \n"), std::string::npos);
  // The PDF's header stands inside the external body, as that part's content. It must not be
  // listed as an attachment in its own right.
  EXPECT_FALSE(
      Contains(folder.LogLines(), " original file attachment name: big.pdf"));
  EXPECT_EQ(folder.Read("c/BACKUP/0AAAA1.d"), data);
}

// The code C01AA is already in use when the run starts, so the new message has to move on to C01AB
// and leave the waiting one byte for byte as it was.
TEST(RebuildTest, WaitingRebuiltMailIsNeverReplaced) {
  TempFolder folder;
  folder.StandardLayout();
  // A rebuilt message of an earlier run that the mail reader has not taken.
  folder.Write("c/SPOOL/0C01AA.d", "earlier rebuilt message\n");
  folder.Write("c/SPOOL/0C01AA.x", "U uucp gateway\n");
  folder.Write("c/SPOOL/0AAAA1.d",
               MimeMessage("one", "Hi.\n",
                           {{"a.bin", "application/octet-stream", "abc"}}));
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  ASSERT_EQ(folder.Run().status, 0);
  EXPECT_EQ(folder.Read("c/SPOOL/0C01AA.d"), "earlier rebuilt message\n");
  EXPECT_EQ(e2e::DecodedBlocks(folder.Read("c/SPOOL/0C01AB.d")),
            std::vector<std::string>{"abc"});
}

}  // namespace
