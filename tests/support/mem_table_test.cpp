/*
 * Checks the in-memory table from field definitions to bulk loading. Rows are written by append or
 * edit, field setters and post, or in bulk by beginRow, the put calls and endRow; what a reader
 * walks is a view of them shaped by the current index and filter. The cursor, bookmarks and
 * listeners all refer to that view, so many cases change rows, sort or filter and then check where
 * the cursor stands. Most cases share the same field layout and five sample rows.
 */
#include "support/mem_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {
namespace {

// The cells that addRows writes; id, factor and notes stay unwritten.
struct Row {
  const char* name;
  int size;
  bool isVendor;
};

// id A, name S 20, size I, is_vendor B, factor F, notes M
void defineItems(MemTable& t) {
  // The order fixes the field indexes 0 to 5, which the bulk cases use directly, as in putText(1,
  // ...) for the name.
  t.addField("id", FieldType::AutoInc);
  t.addField("name", FieldType::String, 20);
  t.addField("size", FieldType::Integer);
  t.addField("is_vendor", FieldType::Boolean);
  t.addField("factor", FieldType::Float);
  t.addField("notes", FieldType::Memo);
  t.createDataSet();
}

// Appends and posts the rows one by one, leaving id to auto-increment. The cursor ends on the last
// row posted.
void addRows(MemTable& t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    t.append();
    t.fieldByName("name").setAsString(r.name);
    t.fieldByName("size").setAsInteger(r.size);
    t.fieldByName("is_vendor").setAsBoolean(r.isVendor);
    t.post();
  }
}

// Reads the names in view order. It moves the cursor: afterwards eof is set and the last row of
// the view is current.
std::vector<std::string> viewNames(MemTable& t) {
  std::vector<std::string> names;
  for (t.first(); !t.eof(); t.next()) names.push_back(t.fieldByName("name").asString());
  return names;
}

using Names = std::vector<std::string>;

// The sizes 1 to 5 are all different, so a size identifies a row, and "Alpha" and "alpha" differ
// in case alone. Stored row numbers follow this order from 0, making charlie row 2.
const std::vector<Row> kRows = {
    {"delta", 4, false}, {"Alpha", 1, true}, {"charlie", 3, false}, {"bravo", 2, true}, {"alpha", 5, false},
};

TEST(MemTable, FieldDefinitionsKeepOrderAndAreFoundIgnoringCase) {
  MemTable t("DataSetItem");
  defineItems(t);
  ASSERT_EQ(t.fieldCount(), 6);
  EXPECT_EQ(t.fieldDefs()[1].name, "name");
  EXPECT_EQ(t.fieldDefs()[1].size, 20);
  EXPECT_EQ(t.fieldIndex("IS_VENDOR"), 3);
  EXPECT_EQ(t.fieldIndex("missing"), -1);
  EXPECT_FALSE(t.findField("missing"));
  try {
    t.fieldByName("missing");
    FAIL() << "no exception";
  } catch (const MemTableError& e) {
    EXPECT_STREQ(e.what(), "Field 'missing' not found in DataSetItem");
  }
  EXPECT_THROW(t.addField("extra", FieldType::Integer), MemTableError);  // open table

  MemTable other;
  other.addField("Name", FieldType::Integer);
  // Names that differ in case alone count as duplicates, and a String field must have a size.
  EXPECT_THROW(other.addField("NAME", FieldType::String, 5), MemTableError);
  EXPECT_THROW(other.addField("text", FieldType::String, 0), MemTableError);
  // Copying replaces the field already defined here, so the count is 6 and not 7.
  other.copyStructure(t);
  EXPECT_EQ(other.fieldCount(), 6);
  EXPECT_EQ(other.fieldDefs()[5].type, FieldType::Memo);

  const char letters[] = {'A', 'I', 'S', 'B', 'F', 'M'};
  for (char c : letters) EXPECT_EQ(fieldTypeLetter(fieldTypeFromLetter(c)), c);
  EXPECT_THROW(fieldTypeFromLetter('X'), MemTableError);
}

// The counter goes on from the highest id given: after 40 come 41 and 42. Writing an empty text to
// the id counts as giving none.
TEST(MemTable, AutoIncrementKeepsGivenIdsAndNumbersTheRest) {
  MemTable t;
  defineItems(t);
  t.append();
  EXPECT_EQ(t.fieldByName("id").asInteger(), 1);  // the value the row will get
  t.post();
  t.append();
  t.fieldByName("id").setAsInteger(40);
  t.post();
  t.append();
  t.post();
  t.append();
  t.fieldByName("id").setAsString("");  // no id given: numbered
  t.post();
  std::vector<std::int64_t> ids;
  for (t.first(); !t.eof(); t.next()) ids.push_back(t.fieldByName("id").asInteger());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 40, 41, 42}));
}

TEST(MemTable, UnwrittenCellsReadAsEmptyZeroFalse) {
  MemTable t;
  defineItems(t);
  t.append();
  t.post();
  EXPECT_EQ(t.fieldByName("name").asString(), "");
  EXPECT_TRUE(t.fieldByName("name").isNull());
  EXPECT_EQ(t.fieldByName("size").asInteger(), 0);
  EXPECT_EQ(t.fieldByName("size").asString(), "0");
  EXPECT_FALSE(t.fieldByName("is_vendor").asBoolean());
  EXPECT_EQ(t.fieldByName("factor").asFloat(), 0.0);
  EXPECT_FALSE(t.fieldByName("id").isNull());
  // The filter sees unwritten cells as 0, empty text and false, the same values the getters
  // return, although isNull still tells them apart.
  t.setFilter("size = 0 and name = '' and is_vendor = false");
  t.setFiltered(true);
  EXPECT_EQ(t.recordCount(), 1);
}

TEST(MemTable, ConversionsBetweenTextAndFieldTypes) {
  MemTable t;
  defineItems(t);
  t.append();
  // Floats are kept to two decimals and shown without trailing zeros, so "1.004" reads back as
  // "1". Numbers may have spaces around them, and an empty text written to an Integer field gives
  // 0.
  struct Case {
    const char* field;
    const char* input;
    const char* asString;
  } cases[] = {
      {"size", " 42 ", "42"},       {"size", "-7", "-7"},          {"size", "", "0"},
      {"is_vendor", "True", "1"},   {"is_vendor", "0", "0"},       {"is_vendor", "1", "1"},
      {"factor", "1.004", "1"},     {"factor", "2.346", "2.35"},   {"factor", "3", "3"},
      {"notes", "line1\r\nline2", "line1\r\nline2"},
      // cut to the field's size in characters, not bytes
      {"name", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"name", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
       "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
  };
  // All inputs go into the same unposted row, so asString is reading the pending value. The last
  // name written stays for the size check after post.
  for (const Case& c : cases) {
    t.fieldByName(c.field).setAsString(c.input);
    EXPECT_EQ(t.fieldByName(c.field).asString(), c.asString) << c.field << " <- " << c.input;
  }
  // 0.125 is exact in binary and lies halfway between two results; it is rounded up to 0.13.
  t.fieldByName("factor").setAsFloat(0.125);
  EXPECT_EQ(t.fieldByName("factor").asFloat(), 0.13);
  t.post();
  EXPECT_EQ(t.fieldByName("factor").asString(), "0.13");
  EXPECT_EQ(t.fieldByName("name").asString().size(), 22u);  // 11 two-byte characters

  t.edit();
  // Text that does not fit the field type raises an error instead of being cut or turned into 0. A
  // comma is not accepted as decimal sign.
  const char* bad[][2] = {{"size", "12x"}, {"size", "1.5"}, {"is_vendor", "yes"}, {"factor", "1,5"}};
  for (const auto& b : bad) EXPECT_THROW(t.fieldByName(b[0]).setAsString(b[1]), MemTableError) << b[1];
  t.cancel();
  EXPECT_THROW(t.fieldByName("size").setAsInteger(1), MemTableError);  // not editing
}

TEST(MemTable, CursorWalksTheViewWithEofAndBof) {
  MemTable t;
  defineItems(t);
  // On an empty table eof and bof are true at once and recNo is 0.
  t.first();
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recNo(), 0);
  addRows(t, kRows);
  EXPECT_EQ(t.recNo(), 5);  // on the row just posted
  EXPECT_EQ(viewNames(t), (Names{"delta", "Alpha", "charlie", "bravo", "alpha"}));
  EXPECT_TRUE(t.eof());
  // Walking past the end sets eof but leaves the cursor on the last row, so recNo is still 5.
  EXPECT_EQ(t.recNo(), 5);
  t.last();
  Names backwards;
  // bof is set when prior is called on the first row, not on reaching it, so the loop still
  // handles that row.
  for (; !t.bof(); t.prior()) backwards.push_back(t.fieldByName("name").asString());
  EXPECT_EQ(backwards, (Names{"alpha", "bravo", "charlie", "Alpha", "delta"}));
  t.setRecNo(3);
  EXPECT_EQ(t.fieldByName("name").asString(), "charlie");
  EXPECT_EQ(t.recordCount(), 5);
}

TEST(MemTable, EditCancelAndImplicitPost) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.first();
  t.edit();
  t.fieldByName("name").setAsString("changed");
  EXPECT_EQ(t.fieldByName("name").asString(), "changed");  // the pending value
  t.cancel();
  EXPECT_EQ(t.fieldByName("name").asString(), "delta");
  t.edit();
  t.fieldByName("name").setAsString("echo");
  t.next();  // posts first
  EXPECT_EQ(t.state(), TableState::Browse);
  t.first();
  EXPECT_EQ(t.fieldByName("name").asString(), "echo");
  t.append();
  t.fieldByName("name").setAsString("foxtrot");
  t.append();  // posts foxtrot, starts another row
  // Drops just the second new row; foxtrot was posted by the append before it, which makes 6 rows.
  t.cancel();
  EXPECT_EQ(t.recordCount(), 6);
  EXPECT_EQ(viewNames(t).back(), "foxtrot");
}

TEST(MemTable, DeletingInsideALoopVisitsEveryRow) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.first();
  // deleteRecord moves to the following row, so next is called for kept rows only. Alpha, charlie
  // and alpha go; removing the last of them sets eof and ends the loop.
  while (!t.eof()) {
    if (t.fieldByName("size").asInteger() % 2 == 1)
      t.deleteRecord();
    else
      t.next();
  }
  EXPECT_EQ(viewNames(t), (Names{"delta", "bravo"}));
  t.last();
  // With no row after it, the cursor falls back to the one before and eof is set.
  t.deleteRecord();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.fieldByName("name").asString(), "delta");
  t.deleteRecord();
  EXPECT_EQ(t.recordCount(), 0);
  EXPECT_THROW(t.deleteRecord(), MemTableError);
  EXPECT_THROW(t.edit(), MemTableError);
}

TEST(MemTable, EditThatLeavesTheFilterMovesToTheNextRow) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.setFilter("is_vendor=false");
  t.setFiltered(true);
  ASSERT_EQ(viewNames(t), (Names{"delta", "charlie", "alpha"}));
  // Hide every visible row, the way a tree view folds its nodes.
  t.first();
  int steps = 0;
  // The loop has no next, because posting a row that no longer passes the filter moves the cursor
  // on. The limit of 10 ends the loop if the cursor ever stays put.
  while (!t.eof() && steps++ < 10) {
    t.edit();
    t.fieldByName("is_vendor").setAsBoolean(true);
    t.post();
  }
  EXPECT_EQ(t.recordCount(), 0);
  EXPECT_EQ(steps, 3);
  t.setFiltered(false);
  EXPECT_EQ(t.recordCount(), 5);
}

TEST(MemTable, IndexesSortByFieldListsWithOptions) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  addRows(t, {{"bravo", 0, false}});
  // A field list is separated by ";" and ":D" sorts that field downwards. Later fields decide
  // among rows that are equal in the earlier ones: "is_vendor;size" puts the four false rows
  // first, by size 0, 3, 4, 5, then the two true rows. An empty list restores insertion order.
  struct Case {
    const char* fields;
    Names expected;
  } cases[] = {
      {"name", {"Alpha", "alpha", "bravo", "bravo", "charlie", "delta"}},
      {"name:D", {"delta", "charlie", "bravo", "bravo", "alpha", "Alpha"}},
      {"is_vendor;size", {"bravo", "charlie", "delta", "alpha", "Alpha", "bravo"}},
      {"is_vendor:D;name:N", {"Alpha", "bravo", "alpha", "bravo", "charlie", "delta"}},
      {"", {"delta", "Alpha", "charlie", "bravo", "alpha", "bravo"}},
  };
  for (const Case& c : cases) {
    t.setIndexFieldNames(c.fields);
    EXPECT_EQ(viewNames(t), c.expected) << c.fields;
  }
  EXPECT_THROW(t.setIndexFieldNames("name;nope"), MemTableError);
  EXPECT_THROW(t.setIndexFieldNames("name:X"), MemTableError);

  // The third argument names the fields to sort downwards, as the expected names from size 5 to 0
  // confirm.
  t.addIndex("by_size", "size", "size");
  t.addIndex("name__size", "name;size");
  EXPECT_TRUE(t.hasIndex("BY_SIZE"));
  t.setIndexName("by_size");
  // An index name and a field list exclude each other: setting one clears the other.
  // currentIndexFields reports the fields in use when the index was chosen by name.
  EXPECT_EQ(t.indexFieldNames(), "");
  EXPECT_EQ(viewNames(t), (Names{"alpha", "delta", "charlie", "bravo", "Alpha", "bravo"}));
  t.setIndexName("name__size");
  EXPECT_EQ(t.currentIndexFields(), "name;size");
  EXPECT_EQ(viewNames(t), (Names{"Alpha", "alpha", "bravo", "bravo", "charlie", "delta"}));
  t.setIndexFieldNames("size");
  EXPECT_EQ(t.indexName(), "");
  EXPECT_THROW(t.setIndexName("unknown"), MemTableError);

  // Rows posted under an index take their sorted place.
  t.setIndexFieldNames("name");
  addRows(t, {{"aardvark", 9, false}});
  // The cursor is still on aardvark, the row just posted. Renamed to zulu it moves from the first
  // place to the last, and the cursor goes with it.
  t.edit();
  t.fieldByName("name").setAsString("zulu");
  t.post();
  EXPECT_EQ(t.fieldByName("name").asString(), "zulu");
  EXPECT_EQ(t.recNo(), t.recordCount());
}

TEST(MemTable, NumericSortsHandleNegativesAndFractions) {
  MemTable t;
  t.addField("n", FieldType::Integer);
  t.addField("f", FieldType::Float);
  t.createDataSet();
  // The smallest and largest 64-bit values are included because a comparison that subtracts would
  // overflow on them.
  const std::pair<std::int64_t, double> values[] = {{-5, 0.25}, {3, -3.5}, {-1, 0}, {INT64_MAX, -0.01}, {INT64_MIN, 2}};
  for (const auto& [n, f] : values) {
    t.append();
    t.field(0).setAsInteger(n);
    t.field(1).setAsFloat(f);
    t.post();
  }
  auto column = [&](int field) {
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.field(field).asString());
    return out;
  };
  t.setIndexFieldNames("n");
  EXPECT_EQ(column(0), (Names{"-9223372036854775808", "-5", "-1", "3", "9223372036854775807"}));
  t.setIndexFieldNames("f:D");
  EXPECT_EQ(column(1), (Names{"2", "0.25", "0", "-0.01", "-3.5"}));
  // findKey searches by the current index, here f, and so lands on the row whose n is the largest
  // integer.
  ASSERT_TRUE(t.findKey({-0.01}));
  EXPECT_EQ(t.field(0).asInteger(), INT64_MAX);
}

TEST(MemTable, BookmarksSurviveSortFilterAndOtherDeletes) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.locate("name", {"charlie"});
  // The bookmark stays with the row, not with its place: charlie is third when it is taken and
  // first once delta has been deleted from the sorted, filtered view.
  Bookmark b = t.getBookmark();
  t.setIndexFieldNames("name:D");
  t.setFilter("size >= 2");
  t.setFiltered(true);
  t.first();
  t.deleteRecord();  // delta
  ASSERT_TRUE(t.gotoBookmark(b));
  EXPECT_EQ(t.fieldByName("name").asString(), "charlie");
  EXPECT_EQ(t.recNo(), 1);

  t.setFilter("size < 2");
  EXPECT_FALSE(t.gotoBookmark(b));  // filtered out: no move
  EXPECT_EQ(t.fieldByName("name").asString(), "Alpha");
  t.setFiltered(false);
  EXPECT_TRUE(t.gotoBookmark(b));
  // The cursor is on charlie after the successful jump, so this deletes the bookmarked row itself.
  t.deleteRecord();
  EXPECT_FALSE(t.bookmarkValid(b));
  EXPECT_FALSE(t.gotoBookmark(b));

  Bookmark other = t.getBookmark();
  t.emptyDataSet();
  // The same five rows are back in the same order, and the old bookmark must still be refused.
  addRows(t, kRows);
  EXPECT_FALSE(t.gotoBookmark(other));  // taken before the table was emptied
}

TEST(MemTable, LocateAndFindKey) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  struct Case {
    const char* fields;
    std::vector<Value> values;
    // The first option ignores case, the second accepts a match on the beginning of the text, as
    // "cha" for charlie.
    LocateOptions options;
    const char* found;  // nullptr: not found
  } cases[] = {
      {"name", {"alpha"}, {}, "alpha"},
      {"name", {"ALPHA"}, {}, nullptr},
      {"name", {"ALPHA"}, {true, false}, "Alpha"},
      {"name", {"cha"}, {false, true}, "charlie"},
      {"name;is_vendor", {"bravo", true}, {}, "bravo"},
      {"name;is_vendor", {"bravo", false}, {}, nullptr},
      {"size", {"3"}, {}, "charlie"},
      {"size", {3LL}, {}, "charlie"},
      {"size", {std::uint32_t{2}}, {}, "bravo"},
      {"size", {4.0}, {}, "delta"},
      {"is_vendor;size", {"1", 2}, {}, "bravo"},
  };
  for (const Case& c : cases) {
    // Starting on the last row shows two things: a search finds rows before the cursor, and a
    // failed one leaves the cursor on "alpha".
    t.last();
    bool found = t.locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.found != nullptr) << c.fields;
    EXPECT_EQ(t.fieldByName("name").asString(), c.found ? c.found : "alpha") << c.fields;
  }
  EXPECT_THROW(t.locate("name;size", {"x"}), MemTableError);

  EXPECT_THROW(t.findKey({1}), MemTableError);  // no index
  t.setIndexFieldNames("size:D;name");
  for (int size : {1, 2, 3, 4, 5}) {
    // Fewer values than index fields are allowed; the row is then found by the leading field
    // alone.
    ASSERT_TRUE(t.findKey({size})) << size;
    EXPECT_EQ(t.fieldByName("size").asInteger(), size);
  }
  t.first();
  EXPECT_FALSE(t.findKey({7}));
  // A value that cannot be converted to the field's type is simply not found and raises no error,
  // and the cursor stays where it was.
  EXPECT_FALSE(t.findKey({"x"}));
  EXPECT_EQ(t.recNo(), 1);
  EXPECT_TRUE(t.findKey({3, "charlie"}));
  EXPECT_FALSE(t.findKey({3, "Charlie"}));
}

TEST(MemTable, MalformedFilterKeepsThePreviousFilterAndView) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.setFilter("is_vendor");
  t.setFiltered(true);
  t.last();
  try {
    t.setFilter("size > 2 and (name = 'x'");
    FAIL() << "no exception";
  } catch (const FilterError& e) {
    // The text is 24 characters long, so the missing parenthesis is reported at 25, one past the
    // end, while the message points back to the open one at 14.
    EXPECT_EQ(e.position(), 25u);
    EXPECT_STREQ(e.what(), "Filter error at position 25: expected ')' to close the '(' at position 14");
  }
  EXPECT_EQ(t.filter(), "is_vendor");
  EXPECT_EQ(t.recordCount(), 2);
  EXPECT_EQ(t.fieldByName("name").asString(), "bravo");
  // checkFilter returns the message that setFilter would throw, or an empty text for a valid
  // filter, and does not touch the current one.
  EXPECT_EQ(t.checkFilter("nope = 1"), "Filter error at position 1: unknown field 'nope'");
  EXPECT_EQ(t.checkFilter("size = 1"), "");
}

TEST(MemTable, FilterTextComparisonIsCaseInsensitiveUnlessSwitchedOff) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.setFilter("name = 'ALPHA'");
  t.setFiltered(true);
  EXPECT_EQ(viewNames(t), (Names{"Alpha", "alpha"}));
  // Switching the option applies to the filter already in force, without setting it again.
  t.setFilterCaseInsensitive(false);
  EXPECT_EQ(viewNames(t), Names{});
  t.setFilter("name like 'a%'");
  EXPECT_EQ(viewNames(t), (Names{"alpha"}));
}

TEST(MemTable, NotificationsAreHeldWhileControlsAreDisabled) {
  MemTable t;
  defineItems(t);
  std::vector<TableChange> seen;
  int id = t.addListener([&](const TableChange& c) { seen.push_back(c); });
  addRows(t, {{"a", 1, false}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, ChangeKind::RowInserted);
  EXPECT_EQ(seen[0].position, 0);

  seen.clear();
  t.disableControls();
  // The calls nest: two disables need two enables, and the changes held back are told at the
  // second one as a single Reset.
  t.disableControls();
  addRows(t, {{"b", 2, false}, {"c", 3, false}});
  t.first();
  t.enableControls();
  EXPECT_TRUE(t.controlsDisabled());
  EXPECT_TRUE(seen.empty());
  t.enableControls();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, ChangeKind::Reset);

  seen.clear();
  t.disableControls();
  t.enableControls();  // nothing happened in between
  EXPECT_TRUE(seen.empty());

  t.disableControls();
  t.last();
  t.prior();
  t.enableControls();  // only moves: told as one move to where the cursor is
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, ChangeKind::Scrolled);
  // Positions in notifications start at 0, unlike recNo, so 1 is the second of three rows.
  EXPECT_EQ(seen[0].position, 1);

  seen.clear();
  t.disableControls();
  t.first();
  // A change of sort among the moves turns the combined notification into a Reset.
  t.setIndexFieldNames("size:D");
  t.next();
  t.enableControls();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, ChangeKind::Reset);
  t.setIndexFieldNames("");

  seen.clear();

  t.next();
  t.edit();
  t.fieldByName("size").setAsInteger(20);
  t.post();
  // Setting the text while filtering is off tells listeners nothing; the third notification comes
  // from setFiltered.
  t.setFilter("size > 2");
  t.setFiltered(true);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, ChangeKind::Scrolled);
  EXPECT_EQ(seen[1].kind, ChangeKind::RowChanged);
  EXPECT_EQ(seen[1].position, 1);
  EXPECT_EQ(seen[2].kind, ChangeKind::Reset);

  // Under a sort an edited row moves; listeners see the view as it is after the change.
  t.setFiltered(false);
  t.setIndexFieldNames("size");  // a 1, c 3, b 20
  std::vector<int> countsSeen;
  // Reads the table from inside the notification. The counts 3, 3, 2 show that the deletion was
  // already complete when the listener was called.
  int countId = t.addListener([&](const TableChange&) { countsSeen.push_back(t.recordCount()); });
  seen.clear();
  t.first();
  t.edit();
  t.fieldByName("size").setAsInteger(30);
  t.post();
  // The cursor followed the edited row to position 2, so that is the row removed.
  t.deleteRecord();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].kind, ChangeKind::RowMoved);
  EXPECT_EQ(seen[1].from, 0);
  EXPECT_EQ(seen[1].position, 2);
  EXPECT_EQ(seen[2].kind, ChangeKind::RowRemoved);
  EXPECT_EQ(seen[2].position, 2);
  EXPECT_EQ(countsSeen, (std::vector<int>{3, 3, 2}));
  t.removeListener(countId);

  t.removeListener(id);
  seen.clear();
  t.first();
  EXPECT_TRUE(seen.empty());
}

// Appends, key edits, filter edits and deletes under a sort and a filter, checked against a
// plain model; runs of unread appends take the bulk path, single ones the incremental one.
TEST(MemTable, ViewStaysSortedAndFilteredThroughMixedChanges) {
  MemTable t;
  t.addField("id", FieldType::AutoInc);
  t.addField("key", FieldType::Integer);
  t.addField("shown", FieldType::Boolean);
  t.createDataSet();
  t.setIndexFieldNames("key:D");
  t.setFilter("shown");
  t.setFiltered(true);
  struct ModelRow {
    int id;
    int key;
    bool shown;
    bool alive;
  };
  // Deleted rows are marked and not erased, so the row with id n stays at index n - 1.
  std::vector<ModelRow> model;
  unsigned seed = 12345;
  // A fixed seed makes each run repeat the same steps. Unsigned arithmetic wraps without being
  // undefined, and the upper bits are used because the low bits of such a generator repeat
  // quickly.
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto expected = [&] {
    std::vector<ModelRow> rows;
    for (const ModelRow& r : model)
      if (r.alive && r.shown) rows.push_back(r);
    // Rows with equal keys must stay in id order, hence the stable sort; the table's view has to
    // order such ties the same way.
    std::stable_sort(rows.begin(), rows.end(), [](const ModelRow& a, const ModelRow& b) { return a.key > b.key; });
    std::vector<int> ids;
    for (const ModelRow& r : rows) ids.push_back(r.id);
    return ids;
  };
  auto actual = [&] {
    std::vector<int> ids;
    for (t.first(); !t.eof(); t.next()) ids.push_back(static_cast<int>(t.fieldByName("id").asInteger()));
    return ids;
  };
  for (int step = 0; step < 400; ++step) {
    unsigned op = rnd(10);
    // Of ten outcomes four append, three change a key, two hide a row and one deletes it. An empty
    // table takes an append as well, since the other branch needs a row to pick.
    if (op < 4 || t.isEmpty()) {
      int burst = rnd(4) == 0 ? 80 : 1;  // 80 unread appends exceed the incremental run
      for (int i = 0; i < burst; ++i) {
        int key = static_cast<int>(rnd(50));
        bool shown = rnd(3) != 0;
        t.append();
        t.fieldByName("key").setAsInteger(key);
        t.fieldByName("shown").setAsBoolean(shown);
        t.post();
        model.push_back({static_cast<int>(model.size()) + 1, key, shown, true});
      }
    } else {
      t.setRecNo(static_cast<int>(rnd(static_cast<unsigned>(t.recordCount()))) + 1);
      // The reference stays valid because nothing is added to the model in this branch.
      ModelRow& m = model[static_cast<size_t>(t.fieldByName("id").asInteger() - 1)];
      if (op < 7) {
        m.key = static_cast<int>(rnd(50));
        t.edit();
        t.fieldByName("key").setAsInteger(m.key);
        t.post();
        EXPECT_EQ(t.fieldByName("id").asInteger(), m.id);  // the cursor follows the moved row
      } else if (op < 9) {
        m.shown = false;
        t.edit();
        t.fieldByName("shown").setAsBoolean(false);
        t.post();
      } else {
        m.alive = false;
        t.deleteRecord();
      }
    }
    if (step % 20 == 0) {
      ASSERT_EQ(actual(), expected()) << "step " << step;
    }
  }
  EXPECT_EQ(actual(), expected());
  t.setFiltered(false);
  // Without the filter the hidden rows count again, so the total is compared with the rows still
  // alive.
  EXPECT_EQ(t.recordCount(), static_cast<int>(std::count_if(model.begin(), model.end(),
                                                            [](const ModelRow& r) { return r.alive; })));
}

TEST(MemTable, CopyFieldsFromAnotherTableByName) {
  MemTable source;
  defineItems(source);
  addRows(source, {{"kilo", 11, true}});
  MemTable target;
  target.addField("name", FieldType::String, 3);
  target.addField("id", FieldType::Integer);
  target.addField("is_vendor", FieldType::Boolean);
  target.addField("extra", FieldType::Integer);
  target.createDataSet();
  target.append();
  // Fields are paired by name, not by position, and values are fitted to the target: "kilo" is cut
  // to the three characters allowed here. A field the source lacks stays null. The target must
  // have a row open for editing.
  target.copyFieldsFrom(source);
  target.post();
  EXPECT_EQ(target.fieldByName("name").asString(), "kil");
  EXPECT_EQ(target.fieldByName("id").asInteger(), 1);
  EXPECT_TRUE(target.fieldByName("is_vendor").asBoolean());
  EXPECT_TRUE(target.fieldByName("extra").isNull());
}

TEST(MemTable, CloseAndRecreateWithNewFields) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.setFilter("size > 1");
  t.close();
  EXPECT_FALSE(t.active());
  EXPECT_EQ(t.recordCount(), 0);
  t.clearFields();
  t.addField("code", FieldType::String, 5);
  t.createDataSet();
  EXPECT_EQ(t.filter(), "");  // named a field that is gone
  t.append();
  t.fieldByName("code").setAsString("x");
  t.post();
  EXPECT_EQ(t.recordCount(), 1);

  // Index and filter defined before the table is created stay in force.
  MemTable u;
  u.addField("k", FieldType::Integer);
  u.addIndex("by_k", "k", "k");
  u.setIndexName("by_k");
  u.setFilter("k > 1");
  u.setFiltered(true);
  u.createDataSet();
  for (int k : {1, 2, 3}) {
    u.append();
    u.field(0).setAsInteger(k);
    u.post();
  }
  std::vector<std::int64_t> ks;
  for (u.first(); !u.eof(); u.next()) ks.push_back(u.field(0).asInteger());
  EXPECT_EQ(ks, (std::vector<std::int64_t>{3, 2}));
  // Closing and opening again keeps the index and the filter switch, because the fields they name
  // are still defined. In the first table the filter was dropped along with its field.
  u.close();
  u.createDataSet();
  EXPECT_EQ(u.indexName(), "by_k");
  EXPECT_TRUE(u.filtered());
}

}  // namespace
// Rows appended in bulk hold exactly what append/set/post would have stored, and the view,
// index and auto-increment keys carry on from them.
TEST(MemTable, BulkRowsStoreWhatPostedRowsStore) {
  struct Cells {
    std::int64_t id;  // 0: left null
    std::string name;
    double factor;
    bool withNotes;
  };
  const std::vector<Cells> rows = {
      {0, "short", 1.005, true},
      {7, "a name well over twenty characters", -2.345, false},
      {0, "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4x", 0, true},
      {3, "", 10.5, false},
  };
  MemTable posted, bulk;
  defineItems(posted);
  defineItems(bulk);
  // Sorting one of the two tables does not disturb the comparison below, which goes by stored row
  // number and not by place in the view.
  bulk.setIndexFieldNames("name");
  bulk.disableControls();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Cells& r = rows[i];
    posted.append();
    bulk.beginRow();
    // A zero id is not written in either table, so both have to number that row. The ids become 1,
    // 7, 8 and 3: the lower id given last does not turn the counter back, and the row posted at
    // the end gets 9.
    if (r.id) {
      posted.setAsInteger(0, r.id);
      bulk.putInteger(0, r.id);
    }
    posted.setAsString(1, r.name);
    bulk.putText(1, r.name);
    posted.setAsInteger(2, static_cast<std::int64_t>(i));
    bulk.putInteger(2, static_cast<std::int64_t>(i));
    posted.setAsBoolean(3, i % 2 == 1);
    bulk.putBoolean(3, i % 2 == 1);
    posted.setAsFloat(4, r.factor);
    bulk.putFloat(4, r.factor);
    // Two of the rows leave notes unwritten, so the null state is compared as well as the text.
    if (r.withNotes) {
      posted.setAsString(5, "notes " + std::to_string(i));
      bulk.putText(5, "notes " + std::to_string(i));
    }
    posted.post();
    bulk.endRow();
  }
  bulk.enableControls();

  ASSERT_EQ(bulk.rowLimit(), posted.rowLimit());
  for (RowId row = 0; row < posted.rowLimit(); ++row)
    for (int f = 0; f < posted.fieldCount(); ++f) {
      SCOPED_TRACE("row " + std::to_string(row) + " field " + std::to_string(f));
      EXPECT_EQ(bulk.isNullAt(row, f), posted.isNullAt(row, f));
      EXPECT_EQ(bulk.stringAt(row, f), posted.stringAt(row, f));
    }
  EXPECT_EQ(bulk.integerAt(2, 0), 8);  // after the given 7
  // The name is cut to the field's 20 characters, just as setAsString does it.
  EXPECT_EQ(bulk.textAt(1, 1), "a name well over twe");

  // The view is built from the bulk rows, in index order.
  std::vector<std::string> names;
  for (bulk.first(); !bulk.eof(); bulk.next()) names.push_back(bulk.fieldByName("name").asString());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "a name well over twe");

  // A row posted afterwards continues the numbering.
  bulk.append();
  bulk.post();
  EXPECT_EQ(bulk.fieldByName("id").asInteger(), 9);
}

TEST(MemTable, BulkPutsRefuseTheWrongKindAndAMissingRow) {
  MemTable t;
  defineItems(t);
  EXPECT_THROW(t.putInteger(2, 1), MemTableError);  // no row begun
  t.beginRow();
  // The put calls do not convert: text for an Integer field is refused even when it is a number,
  // unlike setAsString. Field 9 lies outside the six defined. A refused put leaves the row open,
  // so endRow still works.
  EXPECT_THROW(t.putText(2, "1"), MemTableError);
  EXPECT_THROW(t.putInteger(1, 1), MemTableError);
  EXPECT_THROW(t.putFloat(9, 1), MemTableError);
  t.endRow();
  t.append();
  EXPECT_THROW(t.beginRow(), MemTableError);  // while editing
}

// Rows are given room in steps; cells no row has written stay null and default across every
// step, also after the table was emptied and filled again.
TEST(MemTable, CellsNeverWrittenStayNullAcrossGrowthAndEmptying) {
  MemTable t;
  defineItems(t);
  // The second round fills the emptied table again. The checks expect row numbers from 0 and ids
  // from 1 once more, so emptying resets both.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    t.disableControls();
    for (int i = 0; i < 3000; ++i) {
      // Even rows are added in bulk and odd ones by append and post. Names go to multiples of
      // three, which include both kinds, such as 0 and 3.
      if (i % 2 == 0) {
        t.beginRow();
        if (i % 3 == 0) t.putText(1, "n" + std::to_string(i));
        t.endRow();
      } else {
        t.append();
        if (i % 3 == 0) t.fieldByName("name").setAsString("n" + std::to_string(i));
        t.post();
      }
    }
    t.enableControls();
    ASSERT_EQ(t.totalRowCount(), 3000);
    for (RowId row = 0; row < t.rowLimit(); ++row) {
      const bool named = row % 3 == 0;
      ASSERT_EQ(t.isNullAt(row, 1), !named) << row;
      ASSERT_EQ(t.textAt(row, 1), named ? "n" + std::to_string(row) : "") << row;
      ASSERT_TRUE(t.isNullAt(row, 2)) << row;
      ASSERT_EQ(t.integerAt(row, 2), 0) << row;
      ASSERT_FALSE(t.booleanAt(row, 3)) << row;
      ASSERT_EQ(t.integerAt(row, 0), row + 1) << row;
    }
    int startingWith1 = 0;
    // Counts the names that begin with "n1": three from 12 to 18, 33 from 102 to 198 and 333 from
    // 1002 to 1998, 369 in total.
    for (int i = 0; i < 3000; i += 3) startingWith1 += std::to_string(i)[0] == '1';
    t.setFilter("name like 'n1%'");
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), startingWith1);
    t.setFiltered(false);
    t.emptyDataSet();
  }
}

TEST(MemTable, TextWrittenIntoAStoredRowIsSeenByTheView) {
  MemTable t;
  defineItems(t);
  addRows(t, kRows);
  t.setFilter("notes = 'x'");
  t.setFiltered(true);
  EXPECT_EQ(t.recordCount(), 0);
  // Writes straight into stored row 2, charlie, without edit and post. The view has to be worked
  // out again, since the row now passes the filter.
  t.putTextAt(2, 5, "x");
  // Row 4 gets a new name, cut to 20 characters, but stays out of the view because its notes are
  // unwritten.
  t.putTextAt(4, 1, "a name longer than twenty");
  EXPECT_EQ(viewNames(t), Names{"charlie"});
  EXPECT_FALSE(t.isNullAt(2, 5));
  EXPECT_EQ(t.textAt(4, 1), "a name longer than t");
  EXPECT_THROW(t.putTextAt(2, 2, "1"), MemTableError);   // not a text field
  EXPECT_THROW(t.putTextAt(99, 5, "x"), MemTableError);  // no such row
  t.append();
  EXPECT_THROW(t.putTextAt(2, 5, "x"), MemTableError);  // while editing
}

}  // namespace qm
