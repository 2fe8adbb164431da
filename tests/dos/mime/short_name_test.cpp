/*
 * Checks how a free-form attachment name becomes a DOS name of at most 8 bytes plus an extension
 * of at most 3. The path runs in steps: a string is split, made harmless and cut, then compared
 * with the reserved names, then changed or numbered until it is free among the names already
 * given. MessageShortNames does the last step while keeping its own list, and is held here to the
 * answers of UniqueShortName, which gets that list from its caller. Most checks are tables whose
 * rows stand alone; the numbering loops instead feed each result into the next call, so their
 * order matters.
 */
#include "dos/short_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace dos {
namespace {

using namespace std::string_literals;

// The first dot splits, unsafe bytes become "_" one for one, and each half is cut. "a.b.c.d" gives
// base "a" and rest "b.c.d", which turns into "b_c_d" and is cut to "b_c". An empty base becomes
// "_", but an empty extension stays empty.
TEST(SplitShortNameTest, Table) {
  struct Case {
    const char* name;
    // A std::string, not a char pointer, so that the row with a NUL inside keeps the bytes after
    // it.
    std::string input;
    ShortName expected;
  };
  const Case cases[] = {
      {"plain", "report.pdf", {"report", "pdf"}},
      {"long base and extension cut", "longername.jpeg", {"longerna", "jpe"}},
      {"blanks become _", "my file.t t", {"my_file", "t_t"}},
      {"tab is unsafe", "a\tb.txt", {"a_b", "txt"}},
      {"no dot", "README", {"README", ""}},
      {"no dot, long", "averylongname", {"averylon", ""}},
      {"leading dot: empty base becomes _", ".profile", {"_", "pro"}},
      {"trailing dot", "name.", {"name", ""}},
      {"several dots: the first splits, a later one is unsafe",
       "a.b.c.d",
       {"a", "b_c"}},
      {"dot dot", "..", {"_", "_"}},
      {"parent path", "../../etc/passwd", {"_", "___"}},
      {"backslash", "..\\..\\x.bat", {"_", "___"}},
      {"backslash in the base", "a\\b.txt", {"a_b", "txt"}},
      {"wildcards and redirection", "*?<>|.*?", {"_____", "__"}},
      {"drive colon", "c:x.txt", {"c_x", "txt"}},
      {"every unsafe byte",
       "\"*+,/:;<=>?[\\]|.\x01\x7f\x1f",
       {"________", "___"}},
      {"empty", "", {"_", ""}},
      {"only a dot", ".", {"_", ""}},
      {"high bytes stay", "\xe4\xf6.\xfc", {"\xe4\xf6", "\xfc"}},
      {"NUL is unsafe", "a\0b.c"s, {"a_b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SplitShortName(c.input));
  }
}

// In a UTF-8 code page a cut ends at a character's end, so the file a
// decoder makes is named in UTF-8 too; the one-byte code pages cut bytes.
TEST(SplitShortNameTest, Utf8CutsWholeCharacters) {
  // Each input is split twice, since the two kinds of code page may cut at different bytes.
  struct Case {
    const char* name;
    std::string input;
    ShortName utf8;
    ShortName bytes;
  };
  // Three characters of three bytes make 9: the UTF-8 cut drops the whole third one and leaves 6
  // bytes, while the byte cut keeps 8 and so two bytes of a broken character. When the limit falls
  // between characters, as after the 8 bytes before the "1", both agree. Bytes that belong to no
  // character must not be backed over until nothing is left, so ten of them still give eight.
  const Case cases[] = {
      {"three-byte characters",
       "\u65e5\u672c\u8a9e.pdf",
       {"\u65e5\u672c", "pdf"},
       {"\u65e5\u672c\xe8\xaa", "pdf"}},
      {"two-byte characters",
       "a\u00e9\u00e9\u00e9\u00e9.x",
       {"a\u00e9\u00e9\u00e9", "x"},
       {"a\u00e9\u00e9\u00e9\xc3", "x"}},
      {"the extension", "x.\u00fc\u20ac", {"x", "\u00fc"}, {"x", "\u00fc\xe2"}},
      {"a cut between characters",
       "r\u00e9sum\u00e91.txt",
       {"r\u00e9sum\u00e9", "txt"},
       {"r\u00e9sum\u00e9", "txt"}},
      {"stray continuation bytes are cut plainly",
       std::string(10, '\x80'),
       {std::string(8, '\x80'), ""},
       {std::string(8, '\x80'), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, SplitShortName(c.input, /*utf8=*/true));
    EXPECT_EQ(c.bytes, SplitShortName(c.input));
  }
  // The numbered tail takes its room from whole characters too.
  const ShortName taken{"a\u00e9\u00e9\u00e9", "x"};
  // The name has 7 bytes and "~1" needs 2, which leaves 6 for the base. The third two-byte
  // character would end at byte 7, so it goes as a whole.
  EXPECT_EQ((ShortName{"a\u00e9\u00e9~1", "x"}),
            UniqueShortName(taken, {taken}, /*utf8=*/true));
  MessageShortNames names(/*utf8=*/true);
  // Called for its effect alone: the name now counts as given, which makes the same request below
  // a repeat.
  names.Give(taken);
  EXPECT_EQ((ShortName{"a\u00e9\u00e9~1", "x"}), names.Give(taken));
}

TEST(IsReservedShortNameTest, Table) {
  struct Case {
    ShortName name;
    bool reserved;
  };
  // Work file names are reserved only with "txt", so "temp.doc" is free. Device names are reserved
  // with any extension or none, but the whole base must match: "com1" and "com9" are, "com0",
  // "com10" and "console" are not. Case does not matter. "0abc12" is caught with an extension of
  // one character or none, not with two.
  const Case cases[] = {
      {{"mime", "txt"}, true},    {{"MIME", "TXT"}, true},
      {{"dfiles", "txt"}, true},  {{"zfiles", "txt"}, true},
      {{"code", "txt"}, true},    {{"temp", "txt"}, true},
      {{"junk", "txt"}, true},    {{"temp", "doc"}, false},
      {{"mime", ""}, false},      {{"0abc12", "d"}, true},
      {{"0abc12", "X"}, true},    {{"0abc12", ""}, true},
      {{"0abc12", "dd"}, false},  {{"a0", "d"}, false},
      {{"report", "001"}, true},  {{"report", "002"}, false},
      {{"con", "txt"}, true},     {{"CON", ""}, true},
      {{"nul", "pdf"}, true},     {{"prn", "x"}, true},
      {{"Aux", "y"}, true},       {{"com1", "z"}, true},
      {{"com9", ""}, true},       {{"lpt1", "txt"}, true},
      {{"lpt9", "txt"}, true},    {{"com0", "txt"}, false},
      {{"com10", "txt"}, false},  {{"console", "txt"}, false},
      {{"report", "pdf"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.FileName());
    EXPECT_EQ(c.reserved, IsReservedShortName(c.name));
  }
}

TEST(UniqueShortNameTest, Table) {
  struct Case {
    const char* name;
    ShortName input;
    // Names already given out; they are compared without regard to case.
    std::vector<ShortName> taken;
    ShortName expected;
  };
  // Some reserved names are changed in place before any number is tried: "0abcdefg" gets "_" in
  // front and is cut back to 8, and "001" becomes "_01". A tail alone would leave the leading 0 or
  // the extension as it was. The tail shortens the base only as far as it must: "~1" leaves room
  // for 6 bytes, "~10" for 5, hence "abcde~10".
  const Case cases[] = {
      {"free name unchanged", {"report", "pdf"}, {}, {"report", "pdf"}},
      {"work file", {"mime", "txt"}, {}, {"mime~1", "txt"}},
      {"device", {"con", "txt"}, {}, {"con~1", "txt"}},
      {"device without extension", {"nul", ""}, {}, {"nul~1", ""}},
      {"taken", {"report", "pdf"}, {{"report", "pdf"}}, {"report~1", "pdf"}},
      {"taken ignoring case",
       {"report", "pdf"},
       {{"REPORT", "PDF"}},
       {"report~1", "pdf"}},
      {"long base cut for the tail",
       {"longname", "pdf"},
       {{"longname", "pdf"}},
       {"longna~1", "pdf"}},
      {"next free number",
       {"report", "pdf"},
       {{"report", "pdf"}, {"report~1", "pdf"}, {"report~2", "pdf"}},
       {"report~3", "pdf"}},
      {"spool name", {"0abc", "d"}, {}, {"_0abc", "d"}},
      {"spool name cut to 8", {"0abcdefg", "x"}, {}, {"_0abcdef", "x"}},
      {"encoder output", {"x", "001"}, {}, {"x", "_01"}},
      {"encoder output taken", {"x", "001"}, {{"x", "_01"}}, {"x~1", "_01"}},
      {"spool name taken after the change",
       {"0abc", "d"},
       {{"_0abc", "d"}},
       {"_0abc~1", "d"}},
      {"same name in another extension is free",
       {"report", "doc"},
       {{"report", "pdf"}},
       {"report", "doc"}},
      {"ten and more",
       {"a", "b"},
       {{"a", "b"},
        {"a~1", "b"},
        {"a~2", "b"},
        {"a~3", "b"},
        {"a~4", "b"},
        {"a~5", "b"},
        {"a~6", "b"},
        {"a~7", "b"},
        {"a~8", "b"},
        {"a~9", "b"}},
       {"a~10", "b"}},
      {"two-digit tail cuts one more",
       {"abcdefgh", "b"},
       {{"abcdefgh", "b"},
        {"abcdef~1", "b"},
        {"abcdef~2", "b"},
        {"abcdef~3", "b"},
        {"abcdef~4", "b"},
        {"abcdef~5", "b"},
        {"abcdef~6", "b"},
        {"abcdef~7", "b"},
        {"abcdef~8", "b"},
        {"abcdef~9", "b"}},
       {"abcde~10", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, UniqueShortName(c.input, c.taken));
  }
}

TEST(UniqueShortNameTest, ResultIsFreeAndWithin83) {
  std::vector<ShortName> taken;
  for (int i = 0; i < 40; ++i) {
    const ShortName given = UniqueShortName({"longname", "pdf"}, taken);
    EXPECT_LE(given.file.size(), 8u);
    EXPECT_FALSE(IsReservedShortName(given));
    for (const ShortName& t : taken) EXPECT_NE(t, given);
    // Without this every call would see an empty list and return the same name.
    taken.push_back(given);
  }
  // Of 40 calls the first returns the name unchanged, so the last one carries 39; its three-byte
  // tail leaves "longn".
  EXPECT_EQ((ShortName{"longn~39", "pdf"}), taken.back());
}

// MessageShortNames must give exactly what UniqueShortName gives, in any
// order of names, repeated or not.
TEST(MessageShortNamesTest, AgreesWithUniqueShortName) {
  // Some entries are themselves what numbering or changing another entry produces, such as
  // "longna~1" for "longname". A name asked for may thus already have been given to a different
  // one.
  const std::vector<ShortName> pool = {
      {"report", "pdf"}, {"REPORT", "pdf"},   {"report~1", "pdf"},
      {"mime", "txt"},   {"mime~1", "txt"},   {"0abc", "d"},
      {"_0abc", "d"},    {"x", "001"},        {"x", "_01"},
      {"con", ""},       {"longname", "pdf"}, {"longna~1", "pdf"}};
  // A fixed seed draws the same names on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    MessageShortNames names;
    std::vector<ShortName> taken;
    // Sixty draws from twelve names force repeats in every round.
    for (int i = 0; i < 60; ++i) {
      const ShortName& name = pool[random() % pool.size()];
      const ShortName expected = UniqueShortName(name, taken);
      // Must follow the call above, or the name would collide with itself.
      taken.push_back(expected);
      ASSERT_EQ(expected, names.Give(name)) << name.FileName();
    }
    EXPECT_EQ(taken, names.given());
  }
}

TEST(MessageShortNamesTest, ManyEqualNamesAreAllDistinct) {
  MessageShortNames names;
  // Starting the search again at "~1" for each name would try about 200 million candidates in
  // total.
  for (int i = 0; i < 20000; ++i) names.Give({"a", "b"});
  EXPECT_EQ((ShortName{"a~19999", "b"}), names.given().back());
  // Clearing must forget the numbering too, or the next name would carry a tail.
  names.Clear();
  EXPECT_EQ((ShortName{"a", "b"}), names.Give({"a", "b"}));
}

}  // namespace
}  // namespace dos
