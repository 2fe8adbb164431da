#include "dos/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

using std::string_literals::operator""s;

// Only A to Z have a case: bytes of other code pages, NUL and the ASCII
// neighbours of the letters ("@", "[", "`", "{") stay as they are.
TEST(AsciiCaseTest, OnlyTheLettersAToZChangeCase) {
  const std::string mixed = "AZaz09@[`{\xC4\xD6\xE4\0Q"s;
  EXPECT_EQ(LowerAsciiCopy(mixed), "azaz09@[`{\xC4\xD6\xE4\0q"s);
  EXPECT_EQ(UpperAsciiCopy(mixed), "AZAZ09@[`{\xC4\xD6\xE4\0Q"s);
  std::string reused = "longer text that is replaced";
  LowerAsciiCopy("MiXeD", reused);
  EXPECT_EQ(reused, "mixed");
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(LowerAsciiChar(byte) != UpperAsciiChar(byte), letter) << c;
  }
}

TEST(AsciiCaseTest, ComparisonsIgnoreOnlyTheCaseOfLetters) {
  EXPECT_TRUE(EqualsIgnoreCase("Temp.TXT", "tEMP.txt"));
  EXPECT_FALSE(EqualsIgnoreCase("temp.txt", "temp.tx"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC4", "\xE4"));  // Latin-1 A/a umlaut
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));
  EXPECT_TRUE(StartsWithIgnoreCase("0ABC01.D", "0abc"));
  EXPECT_TRUE(StartsWithIgnoreCase("0abc", ""));
  EXPECT_FALSE(StartsWithIgnoreCase("0ab", "0abc"));
  EXPECT_FALSE(StartsWithIgnoreCase("[abc", "{abc"));
}

}  // namespace
}  // namespace dos
