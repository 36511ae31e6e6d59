/*
 * Checks a string list that keeps its pairs in insertion order, duplicates included, and array
 * helpers that join, append and look up values with exact case.
 */
#include <gtest/gtest.h>

#include "support/kx_array_helper.h"
#include "support/kx_string_list.h"

namespace qm {
namespace {

TEST(KxStringList, LookupAnswersTheLastPairWithTheExactKey) {
  KxStringList list;
  EXPECT_EQ(list.getValue("k"), "");
  list.add("k", "1");
  list.add("other", "x");
  // Adding a known key appends a further pair instead of replacing the first, so the count becomes
  // 3 and the lookup answers "2".
  list.add("k", "2");
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.getValue("k"), "2");
  EXPECT_EQ(list.getValue("K"), "");
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.items()[0].key, "k");
  EXPECT_EQ(list.items()[0].value, "1");
  EXPECT_EQ(list.items()[1].key, "other");
}

// Elements are trimmed, and a separator is written once the joined text is no longer empty. For
// "", "a", "", "b" the leading empty text leaves no trace, while the later one gives "a,,b".
TEST(KxArrayHelper, ImplodeSkipsSeparatorsOnlyBeforeTheFirstText) {
  struct Case {
    std::vector<std::string> elements;
    const char* joined;
  } cases[] = {
      {{"", "a", "", "b"}, "a,,b"},
      {{" a ", "b "}, "a,b"},
      {{"", " ", ""}, ""},
      {{"a", ""}, "a,"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KxArrayHelper::implode(c.elements, ","), c.joined) << c.joined;
  EXPECT_EQ(KxArrayHelper::implode(std::vector<int>{3, -1, 0}, ", "), "3, -1, 0");
}

TEST(KxArrayHelper, AddAndMembership) {
  std::vector<std::string> words;
  KxArrayHelper::add(words, "Alpha");
  KxArrayHelper::add(words, "beta");
  EXPECT_EQ(words, (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_TRUE(KxArrayHelper::hasValue(words, "beta"));
  EXPECT_FALSE(KxArrayHelper::hasValue(words, "alpha"));

  std::vector<int> numbers;
  KxArrayHelper::add(numbers, 7);
  EXPECT_TRUE(KxArrayHelper::hasValue(numbers, 7));
  EXPECT_FALSE(KxArrayHelper::hasValue(numbers, 8));
}

}  // namespace
}  // namespace qm
