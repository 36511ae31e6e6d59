/*
 * Checks how a filter's bare columns are wrapped in COALESCE, first as text and then by its effect
 * on loaded rows. The text cases call coalesceNullColumns directly for both dialects. The store
 * test runs on SQLite and MySQL, registers the columns with setTableColumns and then filters
 * through loadDataSet.
 */
#include <gtest/gtest.h>

#include "db/sql_where.h"
#include "db_test_support.h"

namespace qm::db {
namespace {

using testing::Store;

TEST(SqlWhere, BareColumnsReadNullAsTheirEmptyValue) {
  const std::vector<FieldDef> columns = testing::sampleColumns();
  struct Case {
    const char* where;
    const char* rewritten;
  } cases[] = {
      {"name = ''", "COALESCE(name, '') = ''"},
      {"n >= 2 and NOT flag = '1'", "COALESCE(n, 0) >= 2 and NOT COALESCE(flag, '0') = '1'"},
      {"`memo` like 'a%'", "COALESCE(`memo`, '') like 'a%'"},
      // literals, numbers, function names, qualified names and unknown names stay as they are
      {"'name' = 'it''s name' or \"n\" = 1e5", "'name' = 'it''s name' or \"n\" = 1e5"},
      {"lower(name) = 'x' and sample.n = 1 and other = 2",
       "lower(COALESCE(name, '')) = 'x' and sample.n = 1 and other = 2"},
      {"name = 'unterminated", "COALESCE(name, '') = 'unterminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(coalesceNullColumns(c.where, columns, SqlDialect::MySql), c.rewritten);
  }
  // In SQLite a double-quoted text names a column; the column's affinity and collation are kept.
  EXPECT_EQ(coalesceNullColumns("\"name\" = 'a' and n = '2'", columns, SqlDialect::Sqlite,
                                [](const std::string& column) { return column == "name" ? "NOCASE" : ""; }),
            "CAST(COALESCE(\"name\", '') AS TEXT) COLLATE NOCASE = 'a' and CAST(COALESCE(n, 0) AS INTEGER) = '2'");
}

class SqlWhereStoreTest : public testing::StoreTest {};

TEST_P(SqlWhereStoreTest, AFilterFindsRowsWhoseColumnsWereNeverWritten) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (id, name, n) VALUES (1, 'abc', 3)");
  // A column left out of the INSERT and without a default is NULL, and comparing NULL gives NULL,
  // so a plain WHERE would drop this row.
  db_->execute("INSERT INTO sample (id) VALUES (2)");
  db_->setTableColumns("sample", testing::sampleColumns());
  MemTable table;
  // For row 2 the rewritten filter compares '' = '', 0 = 0 and '0' <> '1', all true; row 1 already
  // fails on 'abc'.
  db_->loadDataSet(table, "sample", "name = '' and n = 0 and flag <> '1'");
  ASSERT_EQ(table.recordCount(), 1);
  EXPECT_EQ(table.fieldByName("id").asInteger(), 2);
  // Text comparisons stay case-insensitive through the rewrite.
  db_->loadDataSet(table, "sample", "name = 'ABC'");
  // The same table is loaded twice, so a count of 1 also shows that row 2 was replaced.
  ASSERT_EQ(table.recordCount(), 1);
  EXPECT_EQ(table.fieldByName("id").asInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SqlWhereStoreTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         testing::storeName);

}  // namespace
}  // namespace qm::db
