/*
 * Checks filter expressions at three levels: as the filter of a MemTable whose visible rows are
 * then walked, as text given straight to FilterExpression::compile to get its error messages, and
 * as a compiled expression run over hand-built column arrays. The table cases load the same six
 * rows and compare the ids left in the view. The column cases hold the bitmap written by evaluate
 * against the answer of matches for the same row. likeMatch is also called directly, with and
 * without an escape character.
 */
#include "support/filter_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/mem_table.h"

namespace qm {
namespace {

// One source row. The flag member goes into a String field although it holds digits, which lets
// the cases compare text with a number or a Boolean, as in "flag = 1".
struct Item {
  const char* name;
  const char* kind;
  int count;
  double ratio;
  bool isVisible;
  bool isVendor;
  const char* flag;
};

// Ids 1 to 6 in this order.
const Item kItems[] = {
    {"Shop", "C", 3, 0.5, true, false, "1"},
    {"shopping_cart", "C", 10, 1.25, false, false, "0"},
    {"O'Neil", "I", 0, 0, true, true, "1"},
    {"User_Manager", "T", 7, 2.5, true, false, "0"},
    {"", "E", -2, 0, false, true, ""},
    {"Caf\xC3\xA9", "C", 3, 0.75, false, false, "1"},
};

// Defines the fields, opens the table and posts the six items. Fields must be added before
// createDataSet, because an open table refuses new ones. The id cell is not written, so
// auto-increment numbers the rows 1 to 6, and the expected id lists rely on that.
void fillItems(MemTable& t) {
  t.addField("id", FieldType::AutoInc);
  t.addField("name", FieldType::String, 50);
  t.addField("kind", FieldType::String, 1);
  t.addField("count", FieldType::Integer);
  t.addField("ratio", FieldType::Float);
  t.addField("is_visible", FieldType::Boolean);
  t.addField("is_vendor", FieldType::Boolean);
  t.addField("flag", FieldType::String, 5);
  t.createDataSet();
  for (const Item& i : kItems) {
    t.append();
    t.fieldByName("name").setAsString(i.name);
    t.fieldByName("kind").setAsString(i.kind);
    t.fieldByName("count").setAsInteger(i.count);
    t.fieldByName("ratio").setAsFloat(i.ratio);
    t.fieldByName("is_visible").setAsBoolean(i.isVisible);
    t.fieldByName("is_vendor").setAsBoolean(i.isVendor);
    t.fieldByName("flag").setAsString(i.flag);
    t.post();
  }
}

// Installs the filter, switches filtering on and collects the ids by walking the cursor. The table
// stays filtered afterwards and the cursor ends at eof, so the next call simply replaces the
// filter text. Without an index the ids come in insertion order, which is why the results can be
// compared as plain vectors.
std::vector<int> idsMatching(MemTable& t, const std::string& filter) {
  t.setFilter(filter);
  t.setFiltered(true);
  std::vector<int> ids;
  for (t.first(); !t.eof(); t.next()) ids.push_back(static_cast<int>(t.fieldByName("id").asInteger()));
  return ids;
}

using Ids = std::vector<int>;

// Some results show rules that are easy to miss. "and" binds tighter than "or": "kind = 'I' or
// kind = 'C' and count > 3" keeps row 3 for its kind and row 2 for C with 10 > 3, but not row 1,
// whose count is 3. A quoted number compares as a number with a numeric field, a blank filter
// keeps all rows, a leading "and" is accepted, and "_" matches the two-byte last letter of row 6
// as one character.
TEST(FilterExpression, SelectsTheRowsOfEachExpression) {
  struct Case {
    const char* filter;
    Ids ids;
  } cases[] = {
      {"", {1, 2, 3, 4, 5, 6}},
      {"   ", {1, 2, 3, 4, 5, 6}},
      {"count = 3", {1, 6}},
      {"count <> 3", {2, 3, 4, 5}},
      {"count != 3", {2, 3, 4, 5}},
      {"count > 3", {2, 4}},
      {"count >= 3", {1, 2, 4, 6}},
      {"count < 0", {5}},
      {"count <= 0", {3, 5}},
      {"count = -2", {5}},
      {"count = '3'", {1, 6}},
      {"count > 2.5", {1, 2, 4, 6}},
      {"3 > count", {3, 5}},
      {"count in (0, 7)", {3, 4}},
      {"ratio > 1", {2, 4}},
      {"ratio = 0.75", {6}},
      {"ratio < '1'", {1, 3, 5, 6}},
      {"id >= 5", {5, 6}},
      {"count > id", {1, 2, 4}},
      {"is_visible", {1, 3, 4}},
      {"not is_visible", {2, 5, 6}},
      {"is_visible=true", {1, 3, 4}},
      {"IS_VISIBLE = False", {2, 5, 6}},
      {"is_visible = 1", {1, 3, 4}},
      {"is_visible <> '1'", {2, 5, 6}},
      {"is_visible = '0'", {2, 5, 6}},
      {"is_visible and is_vendor", {3}},
      {"is_visible or is_vendor", {1, 3, 4, 5}},
      {"name = 'shop'", {1}},
      {"name = 'O''Neil'", {3}},
      {"name <> ''", {1, 2, 3, 4, 6}},
      {"name = ''", {5}},
      {"name > 'T'", {4}},
      {"name like 'shop%'", {1, 2}},
      {"name like '%_manager'", {4}},
      {"name like 'S_op'", {1}},
      {"name like 'caf_'", {6}},
      {"name like '%'", {1, 2, 3, 4, 5, 6}},
      {"name not like '%o%'", {4, 5, 6}},
      {"name like '%!_m%' escape '!'", {4}},
      {"name like '%g!_c%' escape '!'", {2}},
      {"name like 'shop!%' escape '!'", {}},
      {"name like '%o''n%' escape '!'", {3}},
      {"count like '1%'", {2}},
      {"kind in ('C','T')", {1, 2, 4, 6}},
      {"kind not in ('C')", {3, 4, 5}},
      {"kind = 'c'", {1, 2, 6}},
      {"flag = 1", {1, 3, 6}},
      {"flag = true", {1, 3, 6}},
      {"[count] = 3", {1, 6}},
      {"`name` = 'SHOP'", {1}},
      {"(kind = 'C' or kind = 'I') and count > 0", {1, 2, 6}},
      {"kind = 'I' or kind = 'C' and count > 3", {2, 3}},
      {"not (kind = 'C')", {3, 4, 5}},
      {"not not is_vendor", {3, 5}},
      {"is_visible = true and kind = 'C' and count >= 3", {1}},
      {"AND count = 3", {1, 6}},
      {"  and(count=3)", {1, 6}},
      {"Count=3 AND Is_Vendor=FALSE", {1, 6}},
      {"1 = 1", {1, 2, 3, 4, 5, 6}},
      {"'a' = 'A'", {1, 2, 3, 4, 5, 6}},
      {"true", {1, 2, 3, 4, 5, 6}},
      {"false", {}},
  };
  // One table serves all the cases; they change nothing but its filter, so the ids stay the same
  // throughout.
  MemTable t("DataSetItem");
  fillItems(t);
  for (const Case& c : cases) EXPECT_EQ(idsMatching(t, c.filter), c.ids) << c.filter;
}

// With exact matching, "name > 'T'" keeps rows 2 and 4: lower-case "s" sorts after upper-case "T",
// as does "U", while "Shop" sorts before it. When case is ignored, the same filter keeps row 4
// alone.
TEST(FilterExpression, ExactTextMatchingWhenCaseMatters) {
  struct Case {
    const char* filter;
    Ids ids;
  } cases[] = {
      {"name = 'shop'", {}},
      {"name = 'Shop'", {1}},
      {"name like 'shop%'", {2}},
      {"kind in ('c','T')", {4}},
      {"name > 'T'", {2, 4}},
      {"'a' = 'A'", {}},
  };
  MemTable t;
  fillItems(t);
  // The switch is set before the first filter and stays in force through the later setFilter
  // calls. The test above shows that a new table ignores case.
  t.setFilterCaseInsensitive(false);
  for (const Case& c : cases) EXPECT_EQ(idsMatching(t, c.filter), c.ids) << c.filter;
}

// Positions are one-based and count characters, not bytes. In "name = '\xC3\xA9' and x = 1" the
// field x is byte 17 but is reported at 16, since the quoted letter takes two bytes. A problem at
// the end of the text is reported one past its last character, so the eight characters of "count =
// " give position 9.
TEST(FilterExpression, MalformedTextsNameThePositionAndTheProblem) {
  struct Case {
    const char* filter;
    const char* message;
  } cases[] = {
      {"count = ", "Filter error at position 9: expected a field name or a value at the end of the filter"},
      {"count = 3 and", "Filter error at position 14: expected a field name or a value at the end of the filter"},
      {"(count = 3", "Filter error at position 11: expected ')' to close the '(' at position 1"},
      {"(count = 3 x", "Filter error at position 12: expected ')' but found 'x'"},
      {"count = 3)", "Filter error at position 10: unexpected ')' after the end of the expression"},
      {"name like 'a' escape '!!'", "Filter error at position 22: expected one quoted character after 'escape'"},
      {"nope = 1", "Filter error at position 1: unknown field 'nope'"},
      {"name = '\xC3\xA9' and x = 1", "Filter error at position 16: unknown field 'x'"},
      {"name = 'abc", "Filter error at position 8: unterminated string"},
      {"count # 3", "Filter error at position 7: unexpected character '#'"},
      {"count ! 3", "Filter error at position 7: unexpected character '!'"},
      {"count = \"3\"", "Filter error at position 9: unexpected character '\"'"},
      {"count 3", "Filter error at position 7: expected a comparison operator but found '3'"},
      {"12x = count", "Filter error at position 3: unexpected character 'x' in number"},
      {"name", "Filter error at position 1: field 'name' is not Boolean; compare it with a value"},
      {"'abc'", "Filter error at position 6: expected a comparison after ''abc''"},
      {"is_visible = 'maybe'", "Filter error at position 14: Boolean field 'is_visible' cannot be compared with 'maybe'"},
      {"is_visible = 2.5", "Filter error at position 14: Boolean field 'is_visible' cannot be compared with 2.5"},
      {"name like count", "Filter error at position 11: expected a quoted pattern after 'like'"},
      {"kind in 'C'", "Filter error at position 9: expected '(' after 'in'"},
      {"kind in ('C' 'T')", "Filter error at position 14: expected ',' or ')' in the 'in' list"},
      {"kind in (name)", "Filter error at position 10: expected a value in the 'in' list"},
      {"count = = 3", "Filter error at position 9: expected a field name or a value but found '='"},
      {"count = 3 or or count = 4", "Filter error at position 14: expected a field name or a value but found 'or'"},
      {"not", "Filter error at position 4: expected a field name or a value at the end of the filter"},
      {"name not between 1", "Filter error at position 10: expected 'like' or 'in' after 'not'"},
      {"[name = 1", "Filter error at position 1: missing ']' after field name"},
      {"count = - 'x'", "Filter error at position 11: expected a number after '-'"},
  };
  // Compiling needs the field definitions alone, no table or rows. Names absent from this list,
  // such as nope and x, produce the unknown field messages.
  std::vector<FieldDef> fields = {{"name", FieldType::String, 50},
                                  {"kind", FieldType::String, 1},
                                  {"count", FieldType::Integer, 0},
                                  {"is_visible", FieldType::Boolean, 0}};
  // Deep nesting is refused instead of exhausting the stack.
  std::string deep = std::string(300, '(') + "count = 1" + std::string(300, ')');
  EXPECT_THROW(FilterExpression::compile(deep, fields, true), FilterError);
  try {
    // The first 200 parentheses are accepted and the 201st is refused, so parsing stops there
    // however long the text is. Without such a limit, a parser that recurses per parenthesis could
    // run out of stack.
    FilterExpression::compile(std::string(100000, '('), fields, true);
    ADD_FAILURE() << "accepted deep nesting";
  } catch (const FilterError& e) {
    EXPECT_STREQ(e.what(), "Filter error at position 201: expression nested too deeply");
  }
  // 150 levels must still compile, which keeps the limit from being lowered too far.
  EXPECT_NO_THROW(FilterExpression::compile(std::string(150, '(') + "count = 1" + std::string(150, ')'), fields, true));
  for (const Case& c : cases) {
    try {
      FilterExpression::compile(c.filter, fields, true);
      // Reached when compile returns without throwing. ADD_FAILURE records that and lets the loop
      // go on to the remaining texts.
      ADD_FAILURE() << "accepted: " << c.filter;
    } catch (const FilterError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.filter;
    }
  }
}

// "%" stands for a run of characters that may be empty, "_" for exactly one character. In
// "mississippi" like "%iss%ppi" the first "%" takes "m", the second takes "issi", and "ppi" must
// then end the text. The pattern has to cover the whole text, so "ab" does not match "abc".
TEST(FilterExpression, LikePatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    bool ci;
    bool matches;
  } cases[] = {
      {"", "", false, true},          {"", "%", false, true},           {"", "_", false, false},
      {"abc", "abc", false, true},    {"abc", "ab", false, false},      {"abc", "a%c", false, true},
      {"abc", "%b%", false, true},    {"abc", "%%%", false, true},      {"abc", "a_c", false, true},
      {"abc", "a__c", false, false},  {"aXbXc", "%x%x%", true, true},   {"aXbXc", "%x%x%", false, false},
      {"mississippi", "%iss%ppi", false, true},                         {"mississippi", "%iss%ipi", false, false},
      {"\xC3\xA9t\xC3\xA9", "_t_", false, true},                        {"ABC", "abc", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(likeMatch(c.text, c.pattern, c.ci), c.matches) << c.text << " like " << c.pattern;
  // With an escape character, an escaped "%", "_" or escape stands for itself.
  const Case escaped[] = {
      {"50%", "50!%", false, true},   {"500", "50!%", false, false}, {"a_b", "a!_b", false, true},
      {"axb", "a!_b", false, false},  {"a!b", "a!!b", false, true},  {"x50%y", "%0!%%", false, true},
      {"a!", "a!", false, true},
  };
  // For "x50%y" like "%0!%%" the first "%" takes "x5", "0" matches itself, "!%" matches the
  // percent sign and the last "%" takes "y". An escape character at the very end of the pattern
  // stands for itself, as "a!" shows.
  for (const Case& c : escaped)
    EXPECT_EQ(likeMatch(c.text, c.pattern, c.ci, '!'), c.matches) << c.text << " like " << c.pattern;
}

// The block evaluation (used to build a view) and the per-row evaluation (used after an
// edit) must agree, including partial words at the end and across block boundaries.
TEST(FilterExpression, BlockAndRowEvaluationAgree) {
  // 9000 rows need 141 words of 64 bits: 140 full ones and a last word with 40 bits in use. The
  // final check shifts that word right by 40, so the count must not become a multiple of 64, or
  // the shift would be 0 and test real rows.
  const std::uint32_t rows = 9000;
  std::vector<std::int64_t> ints(rows);
  std::vector<double> floats(rows);
  std::vector<std::uint64_t> bits((rows + 63) / 64, 0);
  std::vector<TextRef> texts(rows);
  std::string arena;
  const char* words[] = {"alpha", "Beta", "gamma", "", "delta_x"};
  for (std::uint32_t r = 0; r < rows; ++r) {
    // Gives values from -50 to 50 in a scattered order; row 1 gets 7919 % 101 - 50 = -9. The
    // largest product still fits in 32 bits.
    ints[r] = static_cast<std::int64_t>((r * 7919u) % 101) - 50;
    // Quarters from 0 to 3 are exact in binary, so "f >= 2.5" meets its limit exactly.
    floats[r] = static_cast<double>(r % 13) / 4;
    // Sets the bit of rows divisible by three, packed 64 rows to a word: row 66 is bit 2 of word
    // 1.
    if ((r * 31u) % 3 == 0) bits[r / 64] |= std::uint64_t{1} << (r % 64);
    std::string w = words[(r * 13u) % 5];
    // The offset is taken before the word is appended, so it points at the word's first byte. An
    // empty word gets length 0.
    texts[r] = {static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(w.size())};
    arena += w;
  }
  std::vector<FieldDef> fields = {{"n", FieldType::Integer, 0},
                                  {"f", FieldType::Float, 0},
                                  {"b", FieldType::Boolean, 0},
                                  {"s", FieldType::String, 10}};
  // The columns stand in the same order as the field definitions, and each one sets the data
  // pointer that belongs to its type.
  std::vector<FilterColumn> cols(4);
  cols[0].type = FieldType::Integer;
  cols[0].ints = ints.data();
  cols[1].type = FieldType::Float;
  cols[1].floats = floats.data();
  cols[2].type = FieldType::Boolean;
  cols[2].bits = bits.data();
  cols[3].type = FieldType::String;
  cols[3].texts = texts.data();
  // The pointer is taken after the loop because appending to the arena can move its buffer.
  cols[3].arena = arena.data();

  const char* filters[] = {
      "n > 10 and b and s <> ''", "not b or n in (1, 2, 3)", "s like '%a' or f >= 2.5", "b = false and n <= -20",
      "s = 'beta' or s > 'd'",    "n > f",                    "not (s like 'g%')",       "b <> true and s <> n",
  };
  for (const char* text : filters) {
    auto expr = FilterExpression::compile(text, fields, true);
    std::vector<std::uint64_t> out((rows + 63) / 64, 0);
    expr->evaluate(cols, 0, rows, out.data());
    int mismatches = 0;
    int hits = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      bool block = (out[r / 64] >> (r % 64)) & 1u;
      hits += block;
      if (block != expr->matches(cols, r)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << text;
    // An expression that kept no rows or all of them would make the agreement above say little, so
    // the hit count has to lie strictly between.
    EXPECT_GT(hits, 0) << text;
    EXPECT_LT(hits, static_cast<int>(rows)) << text;
    // Bits beyond the last row stay clear.
    EXPECT_EQ(out.back() >> (rows % 64), 0u) << text;
  }
}

// A table larger than one evaluation block, with deleted rows, filters to the same rows a
// plain loop selects.
TEST(FilterExpression, TableFilterOverManyRowsSkipsDeletedRows) {
  MemTable t;
  t.addField("n", FieldType::Integer);
  t.addField("s", FieldType::String, 10);
  t.createDataSet();
  const int rows = 10000;
  for (int i = 0; i < rows; ++i) {
    t.append();
    t.field(0).setAsInteger(i);
    t.field(1).setAsString(i % 3 == 0 ? "Fizz" : "x");
    t.post();
  }
  // The loop header has no step: after deleteRecord the cursor already stands on the following
  // row, and a further next would skip it.
  for (t.first(); !t.eof();) {
    if (t.field(0).asInteger() % 7 == 0)
      t.deleteRecord();
    else
      t.next();
  }
  t.setFilter("s = 'fizz' and n >= 100");
  t.setFiltered(true);
  std::vector<int> expected;
  // Repeats the filter and the deletion in plain arithmetic. The first number kept is 102; 105 is
  // missing because it is also divisible by 7 and was deleted.
  for (int i = 100; i < rows; ++i)
    if (i % 3 == 0 && i % 7 != 0) expected.push_back(i);
  std::vector<int> actual;
  for (t.first(); !t.eof(); t.next()) actual.push_back(static_cast<int>(t.field(0).asInteger()));
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qm
