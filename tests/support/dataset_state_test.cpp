/*
 * Checks the helpers that work on a MemTable without disturbing its user. getState records filter,
 * sort order, position and whether display was suspended, and suspends display; setState puts all
 * this back, so the two calls belong in pairs. Between them a caller may filter, sort and move
 * freely. The remaining tests cover filters built from field values, the highest value of a
 * column, and cloning the current row.
 */
#include "support/dataset_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// id I, name S 30, kind S 1, size I
void fillNodes(MemTable& t, FieldType idType = FieldType::Integer) {
  // Expects a table without fields. The rows are deliberately in neither id nor name order, and
  // the highest id is 9, on which the maximum and clone tests rely.
  t.addField("id", idType);
  t.addField("name", FieldType::String, 30);
  t.addField("kind", FieldType::String, 1);
  t.addField("size", FieldType::Integer);
  t.createDataSet();
  struct Row {
    int id;
    const char* name;
    const char* kind;
    int size;
  } rows[] = {{3, "src", "d", 0}, {7, "O'Neil.php", "f", 120}, {5, "lib", "d", 0}, {9, "a.php", "f", 40}};
  for (const Row& r : rows) {
    t.append();
    t.fieldByName("id").setAsInteger(r.id);
    t.fieldByName("name").setAsString(r.name);
    t.fieldByName("kind").setAsString(r.kind);
    t.fieldByName("size").setAsInteger(r.size);
    t.post();
  }
}

std::string currentName(MemTable& t) { return t.fieldByName("name").asString(); }

TEST(DataSetState, RestoresFilterSortAndPositionAndTagsTheResume) {
  MemTable t("DataSetNode");
  fillNodes(t);
  t.setFilter("kind = 'f'");
  t.setFiltered(true);
  t.setIndexFieldNames("name");
  t.locate("name", {"O'Neil.php"});
  std::vector<int> tagsSeen;
  // Records the tag at the moment of a reset, so that a listener can tell a restore (-1) from an
  // ordinary reset; afterwards the tag is back at 0.
  t.addListener([&](const TableChange& c) {
    if (c.kind == ChangeKind::Reset) tagsSeen.push_back(t.tag());
  });

  KxDataSetState state = KxDataSetHelper::getState(t);
  // The table is suspended now, but the state holds the situation from before the call, which
  // setState needs to decide whether to resume.
  EXPECT_TRUE(t.controlsDisabled());
  EXPECT_FALSE(state.controlsDisabled);
  EXPECT_TRUE(state.useBookMark);
  EXPECT_EQ(state.filter, "kind = 'f'");
  EXPECT_EQ(state.indexFieldNames, "name");

  t.setFiltered(false);
  t.setIndexFieldNames("size:D");
  t.first();
  // Filtering and sorting while suspended must not reach the listeners; they get one reset when
  // setState resumes.
  EXPECT_TRUE(tagsSeen.empty());

  KxDataSetHelper::setState(t, state);
  EXPECT_FALSE(t.controlsDisabled());
  EXPECT_TRUE(t.filtered());
  EXPECT_EQ(t.filter(), "kind = 'f'");
  EXPECT_EQ(t.indexFieldNames(), "name");
  EXPECT_EQ(t.recordCount(), 2);
  EXPECT_EQ(currentName(t), "O'Neil.php");
  EXPECT_EQ(t.recNo(), 1);  // "O" sorts before "a"
  EXPECT_EQ(tagsSeen, std::vector<int>{-1});
  EXPECT_EQ(t.tag(), 0);
}

TEST(DataSetState, NamedIndexAndSuspendedDisplayAreKept) {
  MemTable t;
  fillNodes(t);
  t.addIndex("id", "id");
  t.setIndexName("id");
  // Suspended by the caller before getState, so setState must undo just its own suspension.
  t.disableControls();
  KxDataSetState state = KxDataSetHelper::getState(t);
  EXPECT_TRUE(state.controlsDisabled);
  t.setIndexFieldNames("name");
  KxDataSetHelper::setState(t, state);
  EXPECT_EQ(t.indexName(), "id");
  EXPECT_EQ(t.indexFieldNames(), "");
  EXPECT_TRUE(t.controlsDisabled());  // still suspended, as the caller left it
  t.enableControls();
  EXPECT_FALSE(t.controlsDisabled());
}

TEST(DataSetState, RestoreAfterTheRowWasDeletedStaysWhereItIs) {
  MemTable t;
  fillNodes(t);
  t.locate("name", {"lib"});
  KxDataSetState state = KxDataSetHelper::getState(t);
  // The saved position now points to a row that is gone. setState must accept that and leave the
  // table on "src", where first() put it.
  t.deleteRecord();
  t.first();
  EXPECT_NO_THROW(KxDataSetHelper::setState(t, state));
  EXPECT_EQ(currentName(t), "src");
  EXPECT_EQ(t.recordCount(), 3);
}

TEST(DataSetState, FilterByFieldValuesDoublesQuotes) {
  EXPECT_EQ(KxDataSetHelper::fieldValuesFilter({"name", "kind"}, {"O'Neil.php", "f"}),
            "name = 'O''Neil.php' and kind = 'f'");
  EXPECT_EQ(KxDataSetHelper::fieldValuesFilter({}, {}), "");
  // Names and values are paired by index, so lists of different length are refused.
  EXPECT_THROW(KxDataSetHelper::fieldValuesFilter({"name"}, {}), MemTableError);

  MemTable t;
  fillNodes(t);
  // The comparison ignores case: "o'neil.PHP" and "F" still find row 7.
  KxDataSetHelper::filterByFieldValues(t, {"name", "kind"}, {"o'neil.PHP", "F"});
  EXPECT_TRUE(t.filtered());
  ASSERT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.fieldByName("id").asInteger(), 7);
}

TEST(DataSetState, MaxValueLooksAtEveryStoredRow) {
  MemTable t;
  t.addField("id", FieldType::Integer);
  t.createDataSet();
  EXPECT_EQ(KxDataSetHelper::getMaxValue(t, "id"), 0);
  t.append();
  t.fieldByName("id").setAsInteger(-4);
  t.post();
  EXPECT_EQ(KxDataSetHelper::getMaxValue(t, "id"), 0);  // at least 0

  MemTable nodes;
  fillNodes(nodes);
  nodes.setFilter("size > 100");
  nodes.setFiltered(true);
  nodes.first();
  // The filter shows only row 7, yet the answer is 9, because hidden rows count too. The field
  // name may differ in case.
  EXPECT_EQ(KxDataSetHelper::getMaxValue(nodes, "ID"), 9);
  EXPECT_EQ(currentName(nodes), "O'Neil.php");  // position untouched
  EXPECT_THROW(KxDataSetHelper::getMaxValue(nodes, "nope"), MemTableError);
}

TEST(DataSetState, CloneRecordCopiesEverythingButTheId) {
  struct Case {
    FieldType idType;
    std::int64_t expectedId;
  } cases[] = {{FieldType::Integer, 10}, {FieldType::AutoInc, 10}};
  for (const Case& c : cases) {
    MemTable t;
    fillNodes(t, c.idType);
    t.setFilter("kind = 'f'");
    t.setFiltered(true);
    t.locate("name", {"O'Neil.php"});
    KxDataSetHelper::cloneRecord(t);
    // The filter showed two rows and the copy is also of kind "f", so three are visible. Its id is
    // 10, one above the highest stored id 9, which the filter doesn't hide here, and the copy
    // becomes the current row.
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldByName("id").asInteger(), c.expectedId);
    EXPECT_EQ(currentName(t), "O'Neil.php");
    EXPECT_EQ(t.fieldByName("size").asInteger(), 120);
    EXPECT_EQ(t.fieldByName("kind").asString(), "f");
  }
  MemTable empty;
  empty.addField("id", FieldType::Integer);
  empty.createDataSet();
  EXPECT_THROW(KxDataSetHelper::cloneRecord(empty), MemTableError);
}

}  // namespace
}  // namespace qm
