/*
 * Checks the helpers that build filter conditions as text, first by their exact output and then by
 * running typed texts through a table's filter. The second part shows that quotes and wildcard
 * characters in the input are matched literally.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/filter_text.h"
#include "support/mem_table.h"

namespace qm::browse {
namespace {

TEST(FilterTextTest, ConditionsQuoteAndEscapeTheirValues) {
  EXPECT_EQ(FilterText::contains("name", "user"), "name like '%user%'");
  // The quote is doubled for the string literal. The characters _ and % are wildcards in like, so
  // each gets a ! in front and the escape clause names that character.
  EXPECT_EQ(FilterText::contains("name", "O'Neil_50%"),
            "name like '%O''Neil!_50!%%' escape '!'");
  EXPECT_EQ(FilterText::equals("access", "it's"), "access = 'it''s'");
  EXPECT_EQ(FilterText::atLeast("line_count", 5), "line_count >= '5'");
  // The extra condition needs its parentheses: and binds tighter than or, so without them y alone
  // would let a row through.
  EXPECT_EQ(FilterText::join({"a = '1'", "b = '2'"}, " x or y "), "a = '1' and b = '2' and (x or y)");
  EXPECT_EQ(FilterText::join({}), "");
}

// Whatever the user types, the filter keeps exactly the rows whose text contains it.
TEST(FilterTextTest, TypedTextsMatchOnlyWhatTheyContain) {
  MemTable t("DataSetClass");
  t.addField("name", FieldType::String, 255);
  t.createDataSet();
  const std::vector<std::string> names = {"UserManager", "user_role", "userXrole",  "100% done",
                                          "1000 done",   "it's me",   "a!b",        "a)' or '1'='1"};
  for (const std::string& n : names) {
    t.append();
    t.fieldByName("name").setAsString(n);
    t.post();
  }
  // Each typed text has a near miss or a special character. For example r_r must not keep
  // userXrole, and 0% must not keep 1000 done.
  struct Case {
    const char* typed;
    std::vector<std::string> kept;
  } cases[] = {
      {"user", {"UserManager", "user_role", "userXrole"}},
      {"r_r", {"user_role"}},
      {"0%", {"100% done"}},
      {"'s", {"it's me"}},
      {"!", {"a!b"}},
      {"' or '1'='1", {"a)' or '1'='1"}},
  };
  t.setFiltered(true);
  for (const Case& c : cases) {
    t.setFilter(FilterText::contains("name", c.typed));
    std::vector<std::string> kept;
    for (t.first(); !t.eof(); t.next()) kept.push_back(t.fieldByName("name").asString());
    EXPECT_EQ(kept, c.kept) << c.typed;
  }
}

}  // namespace
}  // namespace qm::browse
