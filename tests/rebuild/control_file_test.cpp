#include "rebuild/control_file.h"
#include "rebuild/sequence_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rebuild_test_support.h"
#include "support/stage_fixture.h"

namespace rebuild {
namespace {

using rebuild_test::AddEntry;

// The code of the n-th step from the start of a run.
std::string NthCode(int n) {
  // A new position stands before the first code, so one step gives C01AA and n steps give the n-th
  // code.
  SequencePosition position;
  for (int i = 0; i < n; ++i) {
    if (!AdvanceSequence(position)) return "exhausted";
  }
  return FormatSequenceCode(position);
}

TEST(SequenceCodeTest, RunsThroughTheBlocksInOrder) {
  struct Case {
    int n;
    std::string code;
  };
  const Case cases[] = {
      {1, "C01AA"},    {2, "C01AB"},    {26, "C01AZ"},    {27, "C01BA"},
      {100, "C01DV"},  {676, "C01ZZ"},  {677, "C02AA"},   {678, "C02AB"},
      {1352, "C02ZZ"}, {1353, "C03AA"}, {66924, "C99ZZ"}, {66925, "exhausted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(NthCode(c.n), c.code);
  }
}

TEST(SequenceCodeTest, PositionsMatchTheSeqHighAndSeqLowCounts) {
  SequencePosition position;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(AdvanceSequence(position));
  // high counts full alphabets from 0 and low runs from 1 to 26, so 100 = 3 * 26 + 22. The 3 gives
  // D and the 22 gives V: C01DV.
  EXPECT_EQ(position.high, 3);
  EXPECT_EQ(position.low, 22);
}

TEST(SequenceCodeTest, TheLastCodeDoesNotAdvance) {
  // This is C99ZZ: 99 blocks of 26 counted from 0 end at 2573. A refused step must leave both
  // numbers alone.
  SequencePosition position{99 * 26 - 1, 26};
  EXPECT_FALSE(AdvanceSequence(position));
  EXPECT_EQ(position.high, 99 * 26 - 1);
  EXPECT_EQ(position.low, 26);
}

// The one place that makes a new message's name reads every one back,
// and nothing else: the repair knows new messages by the journal's names.
TEST(SequenceCodeTest, EveryNewMessageNameIsReadBackAndNothingElse) {
  SequencePosition position;
  int codes = 0;
  while (AdvanceSequence(position)) {
    const std::optional<SequencePosition> back =
        ParseNewMessageName(NewMessageName(position));
    ASSERT_TRUE(back.has_value()) << NewMessageName(position);
    ASSERT_EQ(back->high, position.high);
    ASSERT_EQ(back->low, position.low);
    ++codes;
  }
  EXPECT_EQ(codes, 66924);
  for (const char* other : {"0c01aa", "0C00AA", "0C01A", "0C01AAA", "1C01AA",
                            "0C1AAA", "0C01A@", "0C01[A", "", "0D01AA"}) {
    EXPECT_FALSE(ParseNewMessageName(other).has_value()) << other;
  }
}

TEST(RewriteControlLinesTest, CutsLinesTwoAndThreeAtKPlusFour) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"line 1 of 9 characters: K 0",
       {"123456789", "F D.abcdefgh", "I D.abcdefgh"},
       {"123456789", "F D.C01AA", "I D.C01AA"}},
      {"line 1 of 10 characters: K 1",
       {"1234567890", "F D.abcdefgh", "I D.abcdefgh"},
       {"1234567890", "F D.aC01AA", "I D.aC01AA"}},
      {"line 1 of 15 characters: K 6",
       {"U uucp mailhost", "F D.mailhostB1234", "I D.mailhostB1234", "C rmail"},
       {"U uucp mailhost", "F D.mailhoC01AA", "I D.mailhoC01AA", "C rmail"}},
      {"lines 2 and 3 exactly K + 4 long",
       {"1234567890", "F D.a", "I D.b"},
       {"1234567890", "F D.aC01AA", "I D.bC01AA"}},
      {"lines 2 and 3 shorter than K + 4",
       {"U uucp mailhost", "F", ""},
       {"U uucp mailhost", "FC01AA", "C01AA"}},
      {"one-line file",
       {"U uucp mailhost"},
       {"U uucp mailhost", "C01AA", "C01AA"}},
      {"empty file", {}, {"", "C01AA", "C01AA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = c.lines;
    RewriteControlLines(lines, "C01AA");
    EXPECT_EQ(lines, c.expected);
  }
}

TEST(RewriteControlLinesTest, ASecondCodeReplacesTheFirst) {
  std::vector<std::string> lines = {"U uucp mailhost", "F D.mailhostB1234",
                                    "I D.mailhostB1234"};
  RewriteControlLines(lines, "C01AA");
  RewriteControlLines(lines, "C01AB");
  EXPECT_EQ(lines,
            (std::vector<std::string>{"U uucp mailhost", "F D.mailhoC01AB",
                                      "I D.mailhoC01AB"}));
  // A line read shorter than K + 4 keeps the first code, or its beginning,
  // in front.
  lines = {"U uucp mailhost", "F D", "I D.ma"};
  RewriteControlLines(lines, "C01AA");
  RewriteControlLines(lines, "C01AB");
  EXPECT_EQ(lines, (std::vector<std::string>{"U uucp mailhost", "F DC01AAC01AB",
                                             "I D.maC01AC01AB"}));
}

class MultiFileHarness {
 public:
  // Runs MultiFile for the entries of a message "0ABC" with the given work
  // copy of its control file; returns the new control files, by name.
  std::map<std::string, std::string> RunMultiFile(const std::string& control,
                                                  int entries) {
    fixture_.fs.AddFile("c/work/0ABC.x", control);
    for (int i = 1; i <= entries; ++i) {
      AddEntry(table_, {"0ABC", "a.bin", "a" + std::to_string(i), "bin",
                        "binary", i, 0});
    }
    EXPECT_TRUE(
        ReserveSequenceCodes(fixture_.context, settings_, entries, state_));
    for (int i = 1; i <= entries; ++i) {
      fixture_.context.CurrentEntry = i;
      fixture_.context.MessageName = "0ABC";
      MultiFile(fixture_.context, settings_, table_, state_);
    }
    std::map<std::string, std::string> files = fixture_.fs.Files("c/work");
    files.erase("c/work/0ABC.x");
    return files;
  }

  testing_support::StageFixture fixture_;
  // Must stay declared after fixture_, because members are initialized in order of declaration.
  config::Settings settings_ = fixture_.DefaultSettings();
  scan::AttachmentTable table_;
  RebuildState state_;
};

class MultiFileTest : public ::testing::Test, public MultiFileHarness {};

TEST_F(MultiFileTest, WritesTheRewrittenControlFile) {
  struct Case {
    const char* name;
    std::string control;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      {"ordinary file",
       "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\nC rmail bob\n",
       {{"c/work/0C01AA.x",
         "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\nC rmail bob\n"}}},
      {"short line 1",
       "U uucp\nF D.mailhostB1234\nI D.mailhostB1234\n",
       {{"c/work/0C01AA.x", "U uucp\nF D.C01AA\nI D.C01AA\n"}}},
      {"one-line file",
       "U uucp mailhost\n",
       {{"c/work/0C01AA.x", "U uucp mailhost\nC01AA\nC01AA\n"}}},
      {"no line end at the end",
       "U uucp mailhost\nF D.mailhostB1234",
       {{"c/work/0C01AA.x", "U uucp mailhost\nF D.mailhoC01AA\nC01AA\n"}}},
      {"empty lines left out",
       "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\n\nC rmail\n\n"
       "Z\n",
       {{"c/work/0C01AA.x",
         "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\nC rmail\nZ\n"}}},
      {"CR LF ends",
       "U uucp mailhost\r\nF D.mailhostB1234\r\n",
       {{"c/work/0C01AA.x", "U uucp mailhost\nF D.mailhoC01AA\nC01AA\n"}}},
      {"empty first line: no control file", "\nF D.mailhostB1234\n", {}},
      {"empty file: no control file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiFileHarness fresh;
    EXPECT_EQ(fresh.RunMultiFile(c.control, 1), c.expected);
  }
}

// Control files longer than ten lines are kept whole.
TEST_F(MultiFileTest, KeepsEveryLineOfALongControlFile) {
  std::string control = "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1\n";
  std::string expected = "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\n";
  for (int i = 4; i <= 14; ++i) {
    control += "L" + std::to_string(i) + "\n";
    expected += "L" + std::to_string(i) + "\n";
  }
  EXPECT_EQ(
      RunMultiFile(control, 1),
      (std::map<std::string, std::string>{{"c/work/0C01AA.x", expected}}));
}

TEST_F(MultiFileTest, ASecondEntryGetsTheNextCode) {
  EXPECT_EQ(RunMultiFile(
                "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\n", 2),
            (std::map<std::string, std::string>{
                {"c/work/0C01AA.x",
                 "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\n"},
                {"c/work/0C01AB.x",
                 "U uucp mailhost\nF D.mailhoC01AB\nI D.mailhoC01AB\n"}}));
  EXPECT_EQ(fixture_.context.MessageName, "0C01AB");
  EXPECT_EQ(state_.SequenceCode, "C01AB");
  EXPECT_EQ(state_.OldMessageName, "0ABC");
  EXPECT_EQ(state_.SeqHigh, 0);
  EXPECT_EQ(state_.SeqLow, 2);
}

TEST_F(MultiFileTest, LogsEveryStepOfBothEntries) {
  RunMultiFile("U uucp mailhost\nF D.mailhostB1234\n", 2);
  // The arriving control file is read once, on #5, for the first entry. The second entry goes
  // straight to writing on #4, from the lines kept between the calls.
  const std::vector<std::string> expected = {
      "unix2dos.com C:\\WORK\\0ABC.x",
      "OPEN #5: C:\\WORK\\0ABC.x for input as #5",
      " Start reading each line of file: C:\\WORK\\0ABC.x",
      "CLOSE #5",
      "dos2unix.com C:\\WORK\\0ABC.x",
      " Finished reading each line of file: C:\\WORK\\0ABC.x",
      "OPEN #4: C:\\WORK\\0C01AA.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AA.x",
      "OPEN #4: C:\\WORK\\0C01AB.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AB.x",
  };
  EXPECT_EQ(fixture_.LogLines(), expected);
}

TEST_F(MultiFileTest, AnEmptyFirstLineDeletesTheNewControlFile) {
  RunMultiFile("\nF D.mailhostB1234\n", 1);
  const std::vector<std::string> log = fixture_.LogLines();
  ASSERT_GE(log.size(), 4u);
  // The new file is opened and closed before it is deleted, and the dos2unix step still follows
  // for the deleted name.
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{
                "OPEN #4: C:\\WORK\\0C01AA.x for output as #4", "CLOSE #4",
                "del C:\\WORK\\0C01AA.x", "dos2unix.com C:\\WORK\\0C01AA.x"}));
}

TEST_F(MultiFileTest, AMissingControlFileIsFileNotFoundWithCurrentFileSet) {
  AddEntry(table_, {"0ABC", "a.bin", "a", "bin", "binary", 1, 0});
  ASSERT_TRUE(ReserveSequenceCodes(fixture_.context, settings_, 1, state_));
  fixture_.context.CurrentEntry = 1;
  fixture_.context.MessageName = "0ABC";
  try {
    MultiFile(fixture_.context, settings_, table_, state_);
    FAIL() << "no error";
  } catch (const dos::DosError& error) {
    EXPECT_EQ(error.number(), dos::kFileNotFound);
  }
  // CurrentFile tells which message failed, while the name and the position stay as they were, so
  // a failed read uses up no code.
  EXPECT_EQ(fixture_.context.CurrentFile, "0ABC");
  EXPECT_EQ(fixture_.context.MessageName, "0ABC");
  EXPECT_EQ(state_.SequenceCode, "");
  EXPECT_EQ(state_.SeqLow, 0);
}

TEST_F(MultiFileTest, ReservingPassesOverCodesInUseInTheSpool) {
  fixture_.fs.AddFile("c/spool/0C01AA.d", "mail");
  fixture_.fs.AddFile("c/spool/0c01ab.X", "control");
  fixture_.fs.AddFile("c/spool/0C01AC", "no extension");
  fixture_.fs.AddFile("c/spool/0C01AD.txt", "other extension");
  fixture_.fs.AddFile("c/spool/0C01AF.d", "mail");
  fixture_.fs.AddFile("c/work/0C01AE.x", "work file");
  // A folder of a new message's name is no mail waiting there.
  fixture_.fs.AddDirectory("c/spool/0C01AG.D");
  ASSERT_TRUE(ReserveSequenceCodes(fixture_.context, settings_, 4, state_));
  std::vector<std::string> codes;
  for (const SequencePosition& position : state_.ReservedCodes) {
    codes.push_back(FormatSequenceCode(position));
  }
  EXPECT_EQ(codes,
            (std::vector<std::string>{"C01AC", "C01AD", "C01AE", "C01AG"}));
  // Reserving does not move the run's position; MultiFile does.
  EXPECT_EQ(state_.SeqLow, 0);
}

TEST_F(MultiFileTest, ReservingFailsWhenTooFewCodesAreLeft) {
  state_.SeqHigh = 99 * 26 - 1;
  state_.SeqLow = 24;  // C99ZX used last
  fixture_.fs.AddFile("c/spool/0C99ZY.d", "mail");
  // Only C99ZY and C99ZZ are left and the spool holds the first, so two codes cannot be had and
  // none is reserved. The request for one then still finds C99ZZ.
  EXPECT_FALSE(ReserveSequenceCodes(fixture_.context, settings_, 2, state_));
  EXPECT_TRUE(state_.ReservedCodes.empty());
  ASSERT_TRUE(ReserveSequenceCodes(fixture_.context, settings_, 1, state_));
  EXPECT_EQ(FormatSequenceCode(state_.ReservedCodes.at(0)), "C99ZZ");
}

}  // namespace
}  // namespace rebuild
