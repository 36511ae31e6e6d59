/*
 * Checks that a filter selects the same rows whether `MemTable` evaluates it or a store does while
 * loading. Each run creates a store with just the `var_usage` table, writes five rows through an
 * `ActiveRecord` and flushes them before reading. Expected results are lists of ids, which stand
 * for the order of writing, starting at 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "db/active_record.h"
#include "store/code_data_to_sql.h"
#include "store/snapshot_schema.h"
#include "store_test_support.h"
#include "support/mem_table.h"

namespace qm::store {
namespace {

using ::qm::testing::Store;

// A filter on a table read from the store must find the rows the same filter finds in
// memory, over rows whose columns were partly never written.
class StoreFilterTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
    store_ = std::make_unique<::qm::testing::TestStore>(GetParam(), testing::scratchDir("filter"), name_);
    db_ = &store_->create().db();
    CodeDataToSql(*db_).createTable(*findTable("var_usage"));
  }

  struct Row {
    const char* name;  // nullptr: never written, as every column of the row but `id`
    bool isGlobal;
    int lineNr;
    const char* nameCase;
  };
  void writeRows(const std::vector<Row>& rows) {
    // Each `post` hands the record to this callback, which saves it to the store.
    db::ActiveRecord record("var_usage", [&](db::ActiveRecord& r) { db_->save(r); });
    for (const Row& row : rows) {
      record.append();
      if (row.name) {
        record.fieldByName("name").setAsString(row.name);
        record.fieldByName("is_global").setAsBoolean(row.isGlobal);
        record.fieldByName("line_nr").setAsInteger(row.lineNr);
        if (row.nameCase) record.fieldByName("name_case").setAsString(row.nameCase);
      }
      record.post();
    }
    // Must follow the last `post`, so that the reads after it find all the rows.
    db_->flush();
  }
  static std::vector<int> ids(MemTable& table) {
    std::vector<int> found;
    // Visits only the rows the table's active filter lets through, in table order.
    for (table.first(); !table.eof(); table.next()) found.push_back(static_cast<int>(table.fieldByName("id").asInteger()));
    return found;
  }

  const std::string name_ = "qm_store_filter";
  std::unique_ptr<::qm::testing::TestStore> store_;
  // Points into the object held by `store_`, so it is valid only as long as that is.
  db::DataBase* db_ = nullptr;
};

TEST_P(StoreFilterTest, EveryFilterFormFindsWhatTheInMemoryFilterFinds) {
  writeRows({{"Foo", true, 12, "U"}, {"foo", false, 3, nullptr}, {nullptr, false, 0, nullptr},
             {"bar", true, 120, "L"}, {"b'ar", false, 12, "L"}});
  MemTable whole;
  ASSERT_TRUE(db_->loadDataSet(whole, "var_usage", {}, "*", "id"));
  ASSERT_EQ(whole.recordCount(), 5);

  // Row 3 has only its id, and row 2 lacks `name_case`. In plain SQL a comparison with NULL is
  // never true, yet `name <> 'foo'` must find row 3, so a missing value has to count as empty, 0
  // or false. `name > 'BAR'` leaves out row 5 because the apostrophe sorts before `a`.
  struct Case {
    const char* filter;
    std::vector<int> ids;
  } cases[] = {
      // Booleans against true/false, 1/0 and '1'/'0'; a never-written one is false.
      {"is_global = false", {2, 3, 5}},
      {"is_global = TRUE", {1, 4}},
      {"is_global = 0", {2, 3, 5}},
      {"is_global = '1'", {1, 4}},
      {"IS_GLOBAL <> 1", {2, 3, 5}},
      // Integers against quoted numbers; a never-written one is 0.
      {"line_nr = '12'", {1, 5}},
      {"line_nr > '100'", {4}},
      {"line_nr = 0", {3}},
      {"line_nr < 12", {2, 3}},
      {"line_nr in (3, 120)", {2, 4}},
      {"line_nr IN ('12')", {1, 5}},
      {"line_nr not in (12, 3)", {3, 4}},
      // Texts, ASCII case-insensitive; a never-written one is "".
      {"name = 'FOO'", {1, 2}},
      {"name <> 'foo'", {3, 4, 5}},
      {"name < 'C'", {3, 4, 5}},
      {"name > 'BAR'", {1, 2}},
      {"name = ''", {3}},
      {"name = 'b''ar'", {5}},
      {"name like 'F%'", {1, 2}},
      {"name LIKE 'b_ar'", {5}},
      {"name not like '%O%'", {3, 4, 5}},
      {"name in ('FOO', 'bar')", {1, 2, 4}},
      {"name_case = ''", {2, 3}},
      // Keywords in any case, parentheses, not.
      {"NOT (name = 'foo') AND is_global = true", {4}},
      {"name = 'b''ar' Or line_nr = 3", {2, 5}},
      {"is_global = false and line_nr = '12'", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Replaces the previous case's filter; `whole` keeps all five rows, so cases don't affect one
    // another.
    whole.setFilter(c.filter);
    whole.setFiltered(true);
    EXPECT_EQ(ids(whole), c.ids) << "in memory";
    MemTable read;
    // A fresh table with no filter of its own, so its rows are the store's selection.
    db_->loadDataSet(read, "var_usage", c.filter, "*", "id");
    EXPECT_EQ(ids(read), c.ids) << "from the store";
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreFilterTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::Sqlite ? "Sqlite" : "MySql"; });

}  // namespace
}  // namespace qm::store
