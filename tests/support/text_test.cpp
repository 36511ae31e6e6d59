/*
 * Pins the byte-level rules of the text helpers: where lines end, what counts as blank, how case
 * folds, and how text moves between UTF-8 and Windows-1252.
 */
#include "support/text.h"

#include <gtest/gtest.h>

namespace qm::text {
namespace {

TEST(Text, LineSplittingHasStringListSemantics) {
  // A lone CR, a lone LF and a CRLF pair each end one line, and a final line end opens no further
  // line: a newline alone gives one empty line, empty input none.
  struct Case {
    const char* input;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r\n\nc", {"a", "b", "", "c"}},
      {"\n", {""}},
      // Line feeds only take a path of their own.
      {"a", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n\nx\n", {"", "", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.input), c.lines) << c.input;
}

TEST(Text, TrimTreatsControlCharactersAsBlank) {
  EXPECT_EQ(trim("\x01\t x y\x1f "), "x y");
  EXPECT_TRUE(isBlank("\x02\r\n"));
  EXPECT_FALSE(isBlank(" \xA0"));
}

TEST(Text, CaseFoldingLeavesHighBytesAlone) {
  EXPECT_EQ(toLowerAscii("AbC\xC4"), "abc\xC4");
  EXPECT_TRUE(equalsIgnoreCase("Hello", "hELLO"));
  // C4 and E4 differ by 0x20, just as ASCII upper and lower case do, so a fold without a range
  // check would match them.
  EXPECT_FALSE(equalsIgnoreCase("\xC4", "\xE4"));
}

TEST(Text, CompareTextOrdersBytesUnsignedAndFoldsOnlyAsciiLetters) {
  // Folding goes to lower case: underscore (0x5F) sorts before a (0x61) but would sort after A
  // (0x41).
  struct Case {
    const char* a;
    const char* b;
    bool caseInsensitive;
    int expected;
  } cases[] = {
      {"abc", "abc", false, 0},  {"abc", "abd", false, -1}, {"ab", "abc", false, -1},
      {"B", "a", false, -1},     {"B", "a", true, 1},       {"ABC", "abc", true, 0},
      {"z", "\xE9", false, -1}, {"\xC4", "\xE4", true, -1}, {"_", "a", true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareText(c.a, c.b, c.caseInsensitive), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(compareText(c.b, c.a, c.caseInsensitive), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(Text, ProgramTextFallsBackToWindows1252) {
  EXPECT_EQ(decodeProgramText("caf\xC3\xA9"), "caf\xC3\xA9");
  // E9 before a space is not valid UTF-8, so the bytes are read as Windows-1252, where 80 is the
  // euro sign.
  EXPECT_EQ(decodeProgramText("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(decodeProgramText("\xEF\xBB\xBFx"), "x");
  EXPECT_FALSE(isValidUtf8("\xC0\x80"));  // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
}

TEST(Text, Cp1252RoundTrip) {
  std::string all;
  // Includes the bytes Windows-1252 leaves unassigned, such as 81, which must survive both ways.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
  EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?");
}

TEST(Text, Utf8PrefixCountsCharacters) {
  EXPECT_EQ(utf8Length("a\xC3\xA9z"), 3u);
  EXPECT_EQ(utf8Prefix("a\xC3\xA9z", 2), "a\xC3\xA9");
  EXPECT_EQ(utf8Prefix("abc", 5), "abc");
}

}  // namespace
}  // namespace qm::text
