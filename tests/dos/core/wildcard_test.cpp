#include <gtest/gtest.h>

#include "dos/dos_names.h"
#include "dos/wildcard.h"

namespace dos {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardMatchTest, FollowsEightDotThreeRules) {
  const MatchCase cases[] = {
      // Spool names: an extension of at most one character.
      {"0*.?", "0ABC.D", true},
      {"0*.?", "0abc.x", true},
      {"0*.?", "0ABC", true},
      {"0*.?", "0ABC.DX", false},
      {"0*.?", "ABC.D", false},
      {"*.d", "0ABC.D", true},
      {"*.d", "0ABC.DD", false},
      {"*.d", "0ABC", false},
      {"*.001", "REPORT.001", true},
      {"*.001", "report.0010", false},
      {"*.001", "REPORT.002", false},
      // "?" takes one character or none at the end of a part.
      {"NAME.?", "NAME", true},
      {"NAME.?", "NAME.A", true},
      {"NAME.?", "NAME.AB", false},
      {"NA?E.TXT", "NAME.TXT", true},
      {"NA?E.TXT", "NAE.TXT", false},
      {"AB??", "AB", true},
      {"AB??", "ABCDE", false},
      // "*" fills its part; whatever follows it in the part is ignored.
      {"*.*", "ANY.TXT", true},
      {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},
      {"*", "ANY.TXT", false},
      {"*A.TXT", "B.TXT", true},
      {"A*", "ABCDEFGH", true},
      // Case is ignored on both sides.
      {"Mime.TXT", "mime.txt", true},
      {"mime.txt", "MIME.TXT", true},
      {"MIME.TXT", "TEMP.TXT", false},
      // Names that are no 8.3 names never match.
      {"*.*", "LONGFILENAME.TXT", false},
      {"*.*", "A.B.C", false},
      {"*.*", "FILE.TEXT", false},
  };
  for (const MatchCase& test : cases) {
    SCOPED_TRACE(std::string(test.pattern) + " vs " + test.name);
    EXPECT_EQ(test.matches, WildcardMatch(test.pattern, test.name));
  }
}

struct ShortNameCase {
  const char* name;
  bool is_short;
};

TEST(IsShortNameTest, AcceptsOnlyEightDotThreeNames) {
  const ShortNameCase cases[] = {
      {"0ABC.D", true},
      {"attxfer.cfg", true},
      {"ABCDEFGH.TXT", true},
      {"NOEXT", true},
      {"a_b-c~1.$$$", true},
      {"ABCDEFGHI.TXT", false},  // base too long
      {"ABC.TEXT", false},       // extension too long
      {"A.B.C", false},          // two dots
      {".profile", false},       // no base
      {"NAME.", false},          // a trailing dot
      {"", false},
      {"MY FILE.TXT", false},  // a blank
      {"A+B.TXT", false},
      {"A;B", false},
      {"A[1].TXT", false},
      {"TAB\tX", false},
      {"A\x7f", false},
  };
  for (const ShortNameCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.is_short, IsShortName(test.name));
  }
}

}  // namespace
}  // namespace dos
