// The attachment table: fixed-width fields, the never-written entry after
// the last one, and the two dumps at their exact widths.
#include "scan/attachment_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace scan {
namespace {

using std::string_literals::operator""s;

// Full gives the whole width, Trimmed drops trailing blanks only, and Written differs from Full
// just for the never-assigned field, whose NULs come out as blanks. A NUL that was assigned stays
// in all three.
TEST(FixedFieldTest, AssignmentCutsOrFillsAndTrimmingRemovesBlanksOnly) {
  struct Case {
    const char* name;
    // An empty list leaves the field as constructed, all NULs, which is not the same as a list
    // holding one empty string, which fills it with blanks.
    std::vector<std::string> assignments;  // in order
    std::string full;
    std::string trimmed;
    std::string written;  // as the log writes it
  };
  // Expected values holding NULs need the s suffix, since a plain literal would end at the first
  // NUL.
  const Case cases[] = {
      {"never assigned", {}, "\0\0\0\0\0"s, "\0\0\0\0\0"s, "     "},
      {"shorter", {"ab"}, "ab   ", "ab", "ab   "},
      {"exact width", {"abcde"}, "abcde", "abcde", "abcde"},
      {"longer is cut", {"abcdefg"}, "abcde", "abcde", "abcde"},
      {"empty is all blanks", {""}, "     ", "", "     "},
      {"inner and leading blanks stay", {" a b"}, " a b ", " a b", " a b "},
      {"a trailing tab stays", {"a\t"}, "a\t   ", "a\t", "a\t   "},
      {"a trailing NUL stays", {"a\0"s}, "a\0   "s, "a\0"s, "a\0   "s},
      {"a later shorter assignment fills again",
       {"abcde", "x"},
       "x    ",
       "x",
       "x    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new field for each case, so that the NULs of the never-assigned case can't be hidden by
    // earlier text.
    FixedField<5> field;
    for (const std::string& text : c.assignments) field = text;
    EXPECT_EQ(field.Full(), c.full);
    EXPECT_EQ(field.Trimmed(), c.trimmed);
    EXPECT_EQ(field.Written(), c.written);
  }
}

TEST(FixedFieldTest, ConstructedFromTextIsAssigned) {
  EXPECT_EQ(FixedField<4>("abcdef").Full(), "abcd");
  // Both sides hold "ab" and two blanks once filled to width, so trailing blanks in the source
  // text make no difference to equality.
  EXPECT_EQ(FixedField<4>("ab"), FixedField<4>("ab  "));
  EXPECT_NE(FixedField<4>(""), FixedField<4>());  // blanks are not NULs
}

// Trimming takes off blanks and not NULs, so the trimmed OrigName still has to show its full 50
// columns here.
void ExpectNeverWritten(const AttachmentEntry& entry) {
  EXPECT_EQ(entry.MsgName.Full(), std::string(8, '\0'));
  EXPECT_EQ(entry.OrigName.Trimmed(), std::string(50, '\0'));
  EXPECT_EQ(entry.File.Full(), std::string(8, '\0'));
  EXPECT_EQ(entry.Ext.Full(), std::string(3, '\0'));
  EXPECT_EQ(entry.Type.Full(), std::string(6, '\0'));
  EXPECT_EQ(entry.Status.Full(), std::string(5, '\0'));
  EXPECT_EQ(entry.AttNo, 0);
  EXPECT_EQ(entry.TextLines, 0);
}

// Status is left unset on purpose of the callers: the summary row test relies on it still being
// NULs.
void Fill(AttachmentEntry& entry, const std::string& msg,
          const std::string& orig) {
  entry.MsgName = msg;
  entry.OrigName = orig;
  entry.File = "f";
  entry.Ext = "e";
  entry.Type = "binary";
  entry.AttNo = 1;
  entry.TextLines = 2;
}

TEST(AttachmentTableTest, TheEntryAfterTheLastReadsAsNeverWritten) {
  AttachmentTable table;
  EXPECT_EQ(table.Count(), 0);
  {
    SCOPED_TRACE("empty table");
    ExpectNeverWritten(table.Entry(0));
    ExpectNeverWritten(table.Entry(1));
  }
  // The reference is filled before the next Append, so nothing here depends on it outliving the
  // table's growth.
  AttachmentEntry& appended = table.Append();
  {
    SCOPED_TRACE("freshly appended");
    ExpectNeverWritten(appended);
  }
  Fill(appended, "0ABC01", "a.pdf");
  Fill(table.Append(), "0ABC02", "b.pdf");
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Entry(2).MsgName.Full(), "0ABC02  ");
  {
    SCOPED_TRACE("after the last");
    ExpectNeverWritten(table.Entry(3));
    // Entries count from 1, so index 0 stays a never-written entry even when the table is filled.
    ExpectNeverWritten(table.Entry(0));
  }
  table.MutableEntry(2).Status = "error";
  EXPECT_EQ(table.Entry(2).Status.Full(), "error");
  // Reading past the end gives a blank record, but asking to write there throws: with two entries,
  // 3 and 0 are both refused.
  EXPECT_THROW(table.MutableEntry(3), std::logic_error);
  EXPECT_THROW(table.MutableEntry(0), std::logic_error);
}

// The table takes more than the classic hundred entries and keeps them all.
TEST(AttachmentTableTest, GrowsBeyondAHundredEntries) {
  AttachmentTable table;
  for (int i = 1; i <= 250; ++i)
    Fill(table.Append(), "0M" + std::to_string(i), "x");
  EXPECT_EQ(table.Count(), 250);
  EXPECT_EQ(table.Entry(1).MsgName.Trimmed(), "0M1");
  EXPECT_EQ(table.Entry(250).MsgName.Trimmed(), "0M250");
  ExpectNeverWritten(table.Entry(251));
  // 250 entry lines after the two heading lines.
  EXPECT_EQ(table.ScanDump().size(), 252u);
}

TEST(AttachmentTableTest, ScanDumpWritesEveryFieldAtItsWidth) {
  AttachmentTable table;
  EXPECT_EQ(table.ScanDump(),
            std::vector<std::string>{
                " No messages with file attachments to process."});

  AttachmentEntry& first = table.Append();
  first.MsgName = "0ABC01";
  first.OrigName = "report q4.pdf";
  first.File = "report_q";
  first.Ext = "pdf";
  first.Type = "binary";
  first.AttNo = 1;
  first.TextLines = 25;
  AttachmentEntry& second = table.Append();
  second.MsgName = "0ABC02";
  // Ten characters longer than the field, so the dump shows 50.
  second.OrigName = std::string(60, 'n');
  second.File = "readme";
  second.Ext = "";
  second.Type = "-text-";
  second.AttNo = 12;
  second.TextLines = -1;

  // Numbers carry a trailing blank and a leading one that a minus sign replaces: 25 gives ' 25 '
  // and -1 gives '-1 '. The 13 characters of "report q4.pdf" are filled with 37 blanks to 50.
  EXPECT_EQ(table.ScanDump(),
            (std::vector<std::string>{
                " Ready to process messages with file attachments.",
                " 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' "
                "'filenam.ext'",
                " '0ABC01  ' 'report_q' 'pdf' 'binary' ' 1 ' ' 25 ' "
                "'report q4.pdf" +
                    std::string(37, ' ') + "'",
                " '0ABC02  ' 'readme  ' '   ' '-text-' ' 12 ' '-1 ' '" +
                    std::string(50, 'n') + "'"}));
}

TEST(AttachmentTableTest, SummaryRowShowsTypeStatusAndName) {
  AttachmentTable table;
  Fill(table.Append(), "0ABC01", "a.pdf");
  Fill(table.Append(), "0ABC01", "b.pdf");
  table.MutableEntry(2).Status = "error";
  // A Status never set is written as blanks: the log is text.
  EXPECT_EQ(table.SummaryRow(1), "binary       a.pdf" + std::string(45, ' '));
  // Type takes 6 columns, Status 5 and the name 50, with one blank between them. The unset Status
  // above therefore leaves seven blanks after "binary".
  EXPECT_EQ(table.SummaryRow(2), "binary error b.pdf" + std::string(45, ' '));
}

}  // namespace
}  // namespace scan
