/*
 * Checks the run journal from a single coded line up to the repair that relies on it. Lines are
 * encoded and decoded first, then whole journals are parsed into a JournalHistory, and last a
 * journal is laid beside spool and backup files in memory and RepairInterruptedRun goes over them.
 * A new pair whose make has no matching "made" line is removed, while mail files that no line
 * accounts for stay. Stamps must still fit the originals before work is inherited or an original
 * is removed.
 */
#include "rebuild/run_journal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rebuild/rebuild.h"
#include "rebuild/repair.h"
#include "support/stage_fixture.h"

namespace rebuild {
namespace {

using Files = std::map<std::string, std::string>;

TEST(JournalLineTest, ALineCutOrChangedAnywhereIsKnown) {
  const std::string payload = "make 0AB001 2 0C01AB";
  const std::string line = journal::EncodeLine(payload);
  ASSERT_TRUE(line.ends_with("\r\n"));
  const std::string body = line.substr(0, line.size() - 2);
  EXPECT_EQ(journal::DecodeLine(body), payload);
  for (std::size_t cut = 0; cut < body.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(journal::DecodeLine(body.substr(0, cut)), std::nullopt);
    std::string changed = body;
    // A flipped bit can leave a plausible record: entry number 2 turned into 3 would still read as
    // a make, so form alone cannot vouch for a line.
    changed[cut] = static_cast<char>(changed[cut] ^ 0x01);
    EXPECT_EQ(journal::DecodeLine(changed), std::nullopt);
  }
}

TEST(JournalLineTest, FieldsHoldAnyBytesAndNoBlank) {
  // The last string gives its length because "\0" without it would build an empty string, and the
  // zero byte would go untested.
  for (const std::string& text :
       {std::string(), std::string("0AB001"), std::string("a b"),
        std::string("64768:1234"), std::string("x/y%z"),
        std::string("\x01\x7f\xff", 3), std::string("\0", 1)}) {
    const std::string field = journal::EscapeField(text);
    // A blank parts the fields of a payload and a slash the parts of a stamp such as 9/1/64768:1,
    // so either one left raw would shift what follows it.
    EXPECT_EQ(field.find_first_of(" /\r\n"), std::string::npos) << field;
    EXPECT_EQ(journal::UnescapeField(field), text) << field;
  }
  for (const char* bad : {"%4", "%G0", "a%"}) {
    EXPECT_EQ(journal::UnescapeField(bad), std::nullopt) << bad;
  }
}

// The header line has to come first, since Parse takes nothing from a file that opens otherwise.
// Payload order counts too, because later lines change what earlier ones said.
std::string Journal(const std::vector<std::string>& payloads) {
  std::string bytes = journal::EncodeLine(journal::kHeader);
  for (const std::string& payload : payloads) {
    bytes += journal::EncodeLine(payload);
  }
  return bytes;
}

TEST(JournalHistoryTest, LaterLinesSayMoreAndDamagedOnesSayNothing) {
  std::string bytes = Journal({
      "plan 0AB001", "codes 0C01AA 0C01AB", "make 0AB001 1 0C01AA",
      "made 0AB001 1 0C01AA", "make 0AB001 2 0C01AB",
      "made 0AB002 2 0C01AB",  // not the make it names: nothing
      "codes 0C01AA 0C01AC", "begin 0AB001 3 11/6/% 3/5/%",
      "begin 0ab003 1 9/1/64768:1 4/1/64768:2", "remove 0ab003 9/1/64768:1 -",
      "make 0AB004 1 0C01AD", "drop 0C01AD",
      "begin 0AB006 1 9/1/64768:3 4/1/64768:4",
      "remove 0AB006 9/1/64768:3 4/1/64768:4",
      "keep 0ab006",  // its removal called off
  });
  bytes += journal::EncodeLine("make 0AB005 1 0C01AE").substr(0, 7);
  const JournalHistory history = JournalHistory::Parse(bytes);
  ASSERT_TRUE(history.valid);
  // The seven bytes appended last have no line end, so the tail counts as torn. The journal stays
  // valid all the same, and 0C01AE is missing from the codes.
  EXPECT_FALSE(history.ends_whole);
  // Codes only add up: the second "codes" line joins 0C01AC to the first two, and 0C01AD, known
  // from its "make" line alone, stays even after its "drop".
  EXPECT_EQ(history.codes,
            (std::set<std::string>{"0C01AA", "0C01AB", "0C01AC", "0C01AD"}));
  EXPECT_EQ(history.plans, (std::set<std::string>{"0AB001"}));
  EXPECT_EQ(history.begun.at("0AB001").entries, 3);
  EXPECT_EQ(history.begun.at("0AB001").data.size, 11u);
  EXPECT_EQ(history.removing, (std::set<std::string>{"0AB003"}));
  // Three "make" lines arrived whole; the "drop" takes 0C01AD away again, which leaves two.
  EXPECT_EQ(history.makes.size(), 2u);
  EXPECT_TRUE(history.makes.at("0C01AA").made);
  EXPECT_FALSE(history.makes.at("0C01AB").made);
  // A "remove" line's stamps take the place of its "begin" line's.
  ASSERT_EQ(history.begun.count("0AB003"), 1u);
  EXPECT_EQ(history.begun.at("0AB003").data.identity, "64768:1");
  EXPECT_FALSE(history.begun.at("0AB003").control.present);

  // Nothing is known of a file whose first line is not the format's.
  std::string damaged = bytes;
  damaged[0] = 'B';
  EXPECT_FALSE(JournalHistory::Parse(damaged).valid);
  EXPECT_TRUE(JournalHistory::Parse(damaged).codes.empty());
}

// The repair pass over a spool, backup and work folder in memory, the
// journal of an interrupted run given line by line.
class RepairHarness {
 public:
  void Put(const std::string& path, const std::string& bytes) {
    fixture_.fs.AddFile(path, bytes);
  }
  void PutJournal(const std::vector<std::string>& payloads) {
    Put(JournalPath(), Journal(payloads));
  }
  std::string JournalPath() const {
    return "c/work/" + std::string(journal::kFileName);
  }
  void Repair() {
    RepairInterruptedRun(fixture_.context, settings_, state_);
    state_.Journal.Close();
  }
  Files Folder(const std::string& dir) {
    Files files = fixture_.fs.Files(dir);
    files.erase(JournalPath());
    return files;
  }

  // Must be declared before settings_, whose initializer calls it.
  testing_support::StageFixture fixture_;
  config::Settings settings_ = fixture_.DefaultSettings();
  RebuildState state_;
};

class RepairTest : public ::testing::Test, public RepairHarness {};

// Nothing shows that a run made these, whatever they are named and hold.
TEST_F(RepairTest, WithoutAJournalNothingOfTheMailIsRemoved) {
  const Files spool = {{"c/spool/0C01AA.d", ""},
                       {"c/spool/0C01AA.x", "U uucp mailhost\n"},
                       {"c/spool/0c99zz.d", "From: x\n"},
                       {"c/spool/0c99zz.x", ""},
                       {"c/spool/0AB001.x", "U uucp mailhost\n"}};
  for (const auto& [path, bytes] : spool) Put(path, bytes);
  Put("c/backup/0AB001.d", "From: y\n");
  Put("c/backup/0AB001.x", "U uucp mailhost\n");
  // Unlike the mail files above, this temporary is left out of the listing expected after the
  // repair, although no journal speaks of it.
  Put("c/spool/.attxfer-0C01AB.D-000001.tmp", "half");
  Repair();
  EXPECT_EQ(Folder("c/spool"), spool);
  EXPECT_EQ(Folder("c/backup").size(), 2u);
  EXPECT_TRUE(state_.Inherited.empty());
  EXPECT_TRUE(fixture_.fs.HasFile(JournalPath()));
}

TEST_F(RepairTest, OnlyWhatTheJournalShowsUnfinishedGoes) {
  Put("c/spool/0AB001.d", "0123456789");
  Put("c/spool/0AB001.x", "ctl");
  PutJournal({
      "plan 0AB001", "codes 0C01AA 0C01AB 0C01AC 0C01AD 0C01AE 0C01AF",
      "begin 0AB001 4 10/0/% 3/0/%", "make 0AB001 1 0C01AA",
      "made 0AB001 1 0C01AA",  // whole
      "make 0AB001 2 0C01AB",  // cut short by the power
      "make 0AB001 3 0C01AC",  // half a pair: killed between renames
      "make 0AB001 4 0C01AD",  // never copied
  });
  Put("c/spool/0C01AA.d", "aaaaa");
  Put("c/spool/0C01AA.x", "xx");
  Put("c/spool/0C01AB.d", "");
  Put("c/spool/0C01AB.x", "");
  Put("c/spool/0C01AC.d", "ccccc");
  Put("c/spool/0C01AE.d", "");  // planned only, empty: a torn new pair
  Put("c/spool/0C01AE.x", "");
  Put("c/spool/0C01AF.d", "eee");  // planned only, holds bytes: not ours
  Put("c/spool/0C01AF.x", "");
  Repair();
  EXPECT_EQ(Folder("c/spool"), (Files{{"c/spool/0AB001.d", "0123456789"},
                                      {"c/spool/0AB001.x", "ctl"},
                                      {"c/spool/0C01AA.d", "aaaaa"},
                                      {"c/spool/0C01AA.x", "xx"},
                                      {"c/spool/0C01AF.d", "eee"},
                                      {"c/spool/0C01AF.x", ""}}));
  ASSERT_EQ(state_.Inherited.count("0AB001"), 1u);
  EXPECT_EQ(state_.Inherited.at("0AB001").entries, 4);
  // Entry 1 alone has both its "make" and its "made" line, so the other three of the four count as
  // undelivered.
  EXPECT_EQ(state_.Inherited.at("0AB001").delivered,
            (std::map<int, std::string>{{1, "0C01AA"}}));
  // The pairs it removed are dropped from the journal: a file another
  // program puts under such a name later is not taken for the run's.
  const JournalHistory after =
      JournalHistory::Parse(fixture_.fs.FileBytes(JournalPath()));
  EXPECT_EQ(after.makes.count("0C01AB"), 0u);
  EXPECT_EQ(after.makes.count("0C01AC"), 0u);
  EXPECT_EQ(after.makes.count("0C01AA"), 1u);
}

TEST_F(RepairTest, AMessageThatChangedSinceItsPlanInheritsNothing) {
  // The "begin" line stamped 10 bytes and the file now has 19, so the finished entry is not
  // credited to it. The pair already made, 0C01AA, is still left in the spool.
  Put("c/spool/0AB001.d", "0123456789 and more");
  Put("c/spool/0AB001.x", "ctl");
  Put("c/spool/0C01AA.d", "aaaaa");
  Put("c/spool/0C01AA.x", "xx");
  PutJournal({"plan 0AB001", "codes 0C01AA 0C01AB",
              "begin 0AB001 2 10/0/% 3/0/%", "make 0AB001 1 0C01AA",
              "made 0AB001 1 0C01AA"});
  Repair();
  EXPECT_TRUE(state_.Inherited.empty());
  EXPECT_EQ(Folder("c/spool").size(), 4u);
}

TEST_F(RepairTest, ALoneOriginalGoesOnlyWhenItIsTheFileThatWasBackedUp) {
  struct Case {
    const char* name;
    std::string in_spool;
    std::string in_backup;
    bool removed;
  };
  // The "remove" line stamps the control file at 7 bytes. The second case has 14 in the spool, so
  // it is another file. In the third the size fits, but the backup differs in one letter, and
  // removing the original would lose its only true copy.
  const Case cases[] = {
      {"the removal was under way", "U uucp\n", "U uucp\n", true},
      {"another message of the name", "U uucp, later\n", "U uucp\n", false},
      {"the backup does not hold it", "U uucp\n", "U uucX\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepairHarness test;
    test.Put("c/spool/0AB001.x", c.in_spool);
    test.Put("c/backup/0AB001.d", "data");
    test.Put("c/backup/0AB001.x", c.in_backup);
    test.PutJournal({"plan 0AB001", "codes 0C01AA",
                     "begin 0AB001 1 4/0/% 7/0/%", "make 0AB001 1 0C01AA",
                     "made 0AB001 1 0C01AA", "remove 0AB001 4/0/% 7/0/%"});
    test.Repair();
    EXPECT_EQ(test.fixture_.fs.HasFile("c/spool/0AB001.x"), !c.removed);
  }
}

TEST_F(RepairTest, AnEmptyBackupOfAPlannedOriginalGoes) {
  Put("c/spool/0AB001.d", "0123456789");
  Put("c/spool/0AB001.x", "ctl");
  // An empty copy beside a 10-byte original is a backup that never got its data. It can go because
  // the original is still in the spool; the control file's backup, equal to its original, stays.
  Put("c/backup/0AB001.d", "");
  Put("c/backup/0AB001.x", "ctl");
  Put("c/backup/0AB002.d", "");  // not planned: left alone
  PutJournal({"plan 0AB001", "codes 0C01AA"});
  Repair();
  EXPECT_EQ(Folder("c/backup"),
            (Files{{"c/backup/0AB001.x", "ctl"}, {"c/backup/0AB002.d", ""}}));
}

}  // namespace
}  // namespace rebuild
