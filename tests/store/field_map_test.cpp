// Row structs written and read through their field maps and the row builder, on a real
// embedded snapshot.
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/field_map.h"
#include "store/row_builder.h"
#include "store_test_support.h"

namespace qm::store {
namespace {

// The members carry the defaults that an unset column is expected to read back as: empty text, 0
// and false.
struct ErrorRow {
  int id = 0;
  std::string name, md5;
  std::int64_t size = 0;
  bool isVendor = false;
};

// Built once, on the first call, and shared by the tests. The constructor checks the columns
// against the schema and throws on an unknown one, so a wrong name here shows at that first call.
const FieldMap<ErrorRow>& errorFields() {
  static const FieldMap<ErrorRow> map{"file_error",
                                      {{"id", &ErrorRow::id},
                                       {"name", &ErrorRow::name},
                                       {"md5", &ErrorRow::md5},
                                       {"size", &ErrorRow::size},
                                       {"is_vendor", &ErrorRow::isVendor}}};
  return map;
}

TEST(FieldMapTest, RowsWrittenThroughTheMapReadBackEqualAndInIdOrder) {
  testing::SqliteSnapshot snapshot("field-map");
  auto& record = snapshot.repository.activeRecordFileError();
  RowBuilder rows(record);
  // The ids are deliberately out of order, to show that selectRows() sorts by id. One name is not
  // ASCII, and one size does not fit in 16 bits.
  const std::vector<ErrorRow> written = {
      {7, "/b.php", "", 0, true}, {3, "/a.php", "abc", 12, false}, {5, "/ä.php", "d41d", 70000, true}};
  for (const ErrorRow& row : written) {
    rows.append();
    errorFields().write(row, rows);
    rows.post();
  }
  // The select below reads from the database, so the appended rows have to be written first.
  snapshot.dataBase.flush();

  std::vector<ErrorRow> read = selectRows(snapshot.dataBase, errorFields());
  ASSERT_EQ(read.size(), 3u);
  // Gives for each row read its index in written: the first row read has id 3, which is
  // written[1].
  const int order[] = {1, 2, 0};  // by id: 3, 5, 7
  for (size_t i = 0; i < read.size(); ++i) {
    const ErrorRow& expected = written[static_cast<size_t>(order[i])];
    EXPECT_EQ(read[i].id, expected.id);
    EXPECT_EQ(read[i].name, expected.name);
    EXPECT_EQ(read[i].md5, expected.md5);
    EXPECT_EQ(read[i].size, expected.size);
    EXPECT_EQ(read[i].isVendor, expected.isVendor);
  }
  // The other columns of the table stay empty.
  EXPECT_EQ(snapshot.dataBase.getCount("SELECT COUNT(*) FROM file_error WHERE error_msg IS NULL"), 3);

  // No row has id 6, so the list selects one row and the unknown id is passed over.
  std::vector<int> ids = {5, 6};
  auto selected = selectRows(snapshot.dataBase, errorFields(), whereIdIn(errorFields().table(), "id", &ids));
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].name, "/ä.php");
  ids.clear();
  // An empty list selects nothing; it must not turn into a query without a condition, which would
  // return the whole table.
  EXPECT_TRUE(selectRows(snapshot.dataBase, errorFields(), whereIdIn(errorFields().table(), "id", &ids)).empty());
}

TEST(FieldMapTest, ColumnsTheSchemaLacksAreRefusedWhenTheMapIsMade) {
  // The misspelled column here and the unknown table below are intended.
  EXPECT_THROW((FieldMap<ErrorRow>("file_error", {{"nmae", &ErrorRow::name}})), std::logic_error);
  EXPECT_THROW((FieldMap<ErrorRow>("file_errors", {{"name", &ErrorRow::name}})), std::logic_error);
  // The same members on a table without one of their columns.
  EXPECT_THROW(errorFields().forTable("dir"), std::logic_error);
  // The id condition checks its column as well: file_error has no file_id.
  std::vector<int> ids = {1};
  EXPECT_THROW(whereIdIn(errorFields().table(), "file_id", &ids), std::logic_error);
}

// A writer that sets some columns only on some rows, in changing order: every value must
// land in the column it names, whatever the builder guessed from the rows before.
TEST(RowBuilderTest, ValuesLandInTheirColumnsWhenTheSequenceOfColumnsChanges) {
  testing::SqliteSnapshot snapshot("row-builder");
  RowBuilder rows(snapshot.repository.activeRecordFileError());
  // Twelve rows cover every combination of the three divisions once. md5 comes before name in odd
  // rows, after it in rows 4, 8 and 12, and not at all in 2, 6 and 10, so the column after a given
  // one keeps changing.
  for (int i = 1; i <= 12; ++i) {
    rows.append();
    if (i % 2) rows.setText(rows.slot("md5"), "odd" + std::to_string(i));
    if (i % 3 == 0) rows.setInteger(rows.slot("size"), i * 10);
    rows.setText(rows.slot("name"), "/f" + std::to_string(i));
    if (i % 4 == 0) rows.setText(rows.slot("md5"), "four" + std::to_string(i));
    rows.setBoolean(rows.slot("is_vendor"), i > 6);
    rows.post();
  }
  snapshot.dataBase.flush();

  auto read = selectRows(snapshot.dataBase, errorFields());
  ASSERT_EQ(read.size(), 12u);
  for (int i = 1; i <= 12; ++i) {
    const ErrorRow& row = read[static_cast<size_t>(i - 1)];
    SCOPED_TRACE(i);
    // The loop above never sets id; the rows are numbered from 1 as they are appended.
    EXPECT_EQ(row.id, i);
    EXPECT_EQ(row.name, "/f" + std::to_string(i));
    // Rows 2, 6 and 10 expect empty text, which would show a value left over from the row before.
    EXPECT_EQ(row.md5, i % 2 ? "odd" + std::to_string(i) : i % 4 == 0 ? "four" + std::to_string(i) : "");
    EXPECT_EQ(row.size, i % 3 == 0 ? i * 10 : 0);
    EXPECT_EQ(row.isVendor, i > 6);
  }
  EXPECT_THROW(rows.slot("no_such_column"), std::logic_error);
}

}  // namespace
}  // namespace qm::store
