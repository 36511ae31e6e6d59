/*
 * Checks the database layer against real stores: the DataBaseTest cases run once with SQLite and
 * once with MySQL, while the plain tests cover one store's own behaviour or need no store. Rows
 * mostly travel through an ActiveRecord, whose post() hands the record to DataBase::save; from
 * there they are written singly or collected until flush() or a read. Results come back through
 * dumpRows as one text per row, columns joined by "|" and NULL shown as "<null>", so whole tables
 * can be compared as string vectors. Two error paths recur: execute, getCount and openQuery throw
 * DataBaseError, whereas execSql swallows the error and counts it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "db/transaction.h"
#include "db_test_support.h"
#include "support/text.h"

namespace qm::db {
namespace {

using testing::createSampleTableSql;
using testing::dumpRows;
using testing::sampleColumns;
using testing::Store;
using testing::StoreTest;

// Adds nothing to the store fixture, but gives the suite its own name, under which the
// instantiation further down runs it for both stores. db_ and dbName_ are inherited.
class DataBaseTest : public StoreTest {};

// Name lookup ignores case, so an upper-case request must find the existing database instead of
// making a second one beside it.
TEST_P(DataBaseTest, DatabasesAreFoundInAnyCaseAndCreatedOnce) {
  EXPECT_TRUE(db_->databaseExists(dbName_));
  std::string upper = text::toUpperAscii(dbName_);
  EXPECT_TRUE(db_->databaseExists(upper));
  std::int64_t errorsBefore = db_->statementErrorCount();
  db_->createDatabase(upper);  // exists in another case: nothing runs
  EXPECT_EQ(db_->statementErrorCount(), errorsBefore);
  std::vector<std::string> names;
  ASSERT_TRUE(db_->getDatabaseNames(names));
  // The listing holds the name as it was created; an entry in upper case would mean the second
  // createDatabase had made another database.
  EXPECT_EQ(std::count(names.begin(), names.end(), upper), 0);

  // Choosing a database that does not exist leaves the current name in place, so the statements
  // that follow still reach the fixture's database.
  db_->setDatabaseName("qm_h3_no_such_database");
  EXPECT_EQ(db_->config().dataBaseName, dbName_);

  createSampleTable("sample");
  std::vector<std::string> tables;
  ASSERT_TRUE(db_->getTableNames(tables));
  EXPECT_EQ(tables, std::vector<std::string>{"sample"});
  // An empty table gives 0 as its highest id, not an error, so an id counter continued from it
  // starts at 1.
  EXPECT_EQ(db_->getMaxId("sample"), 0);
  EXPECT_EQ(db_->getRecordCount("sample"), 0);
  // Id 41 in a table of one row keeps the two figures apart: the highest id is 41 while the record
  // count is 1.
  db_->execute("INSERT INTO sample (id, name) VALUES (41, 'x')");
  EXPECT_EQ(db_->getMaxId("sample"), 41);
  EXPECT_EQ(db_->getRecordCount("sample"), 1);
}

TEST_P(DataBaseTest, SwallowedStatementErrorsAreCountedAndTheLastFiftyKept) {
  // The loop numbers its tables 0 to 54. The counter goes on to 55, but the list drops its oldest
  // entries: 55 - 50 = 5, so it begins with missing_table_5 and ends with missing_table_54.
  for (int i = 0; i < 55; ++i)
    db_->execSql("SELECT * FROM missing_table_" + std::to_string(i));
  EXPECT_EQ(db_->statementErrorCount(), 55);
  ASSERT_EQ(db_->statementErrors().size(), 50u);
  EXPECT_EQ(db_->statementErrors().front().sql, "SELECT * FROM missing_table_5");
  EXPECT_EQ(db_->statementErrors().back().sql, "SELECT * FROM missing_table_54");
  EXPECT_NE(db_->statementErrors().back().message.find("missing_table_54"), std::string::npos)
      << db_->statementErrors().back().message;
  // The same statement through execute reaches the caller.
  EXPECT_THROW(db_->execute("SELECT * FROM missing_table_0"), DataBaseError);
  // A count over a table that does not exist throws as well; it does not come back as 0, which
  // would look like an empty table.
  EXPECT_THROW(db_->getCount("SELECT COUNT(*) FROM missing_table_0"), DataBaseError);
}

TEST_P(DataBaseTest, OddDatabaseNamesAreQuoted) {
  // The names hold a space, both kinds of identifier quote (backtick and double quote), an
  // apostrophe and two-byte UTF-8 letters. Each must survive creation, lookup, selection and a
  // write.
  for (std::string odd : {"qm_h3 odd`name", "qm_h3 it's \"x\"", "qm_h3_\xC3\xA4\xC3\xB6"}) {
    SCOPED_TRACE(odd);
    db_->createDatabase(odd);
    ASSERT_TRUE(db_->databaseExists(odd)) << db_->statementErrors().back().message;
    db_->setDatabaseName(odd);
    ASSERT_EQ(db_->config().dataBaseName, odd);
    createSampleTable("sample");
    db_->execute("INSERT INTO sample (id, name) VALUES (?, ?)", {7, "a'b"});
    EXPECT_EQ(dumpRows(*db_, "sample"), std::vector<std::string>{"7|a'b|<null>|<null>|<null>|<null>"});
    // Goes back to the fixture's own database first, so that the connection is not using the one
    // dropped next. On the server that database would outlast the test.
    db_->setDatabaseName(dbName_);
    if (GetParam() == Store::MySql) db_->execSql("DROP DATABASE " + db_->quoteIdentifier(odd));
  }
}

TEST_P(DataBaseTest, SetConfigKeepsTheDatabaseName) {
  DataBaseConfig changed = db_->config();
  changed.dataBaseName = "other";
  changed.port += 0;
  db_->setConfig(changed);  // nothing but the name differs: ignored
  EXPECT_EQ(db_->config().dataBaseName, dbName_);
  EXPECT_TRUE(db_->isConnected());
  // A changed password is a real difference, unlike a changed name: the new settings are taken
  // over and the open connection is closed. Even then the database name stays as setDatabaseName
  // left it.
  changed.password += "x";
  db_->setConfig(changed);
  EXPECT_EQ(db_->config().dataBaseName, dbName_);
  EXPECT_EQ(db_->config().password, changed.password);
  EXPECT_FALSE(db_->isConnected());
}

TEST_P(DataBaseTest, ValuesKeepQuotesBackslashesAndUnicode) {
  createSampleTable("sample");
  // The second value is c, a backslash and an apostrophe. If the backslash were read as an escape,
  // the apostrophe after it would no longer close or double correctly. The last value is one
  // four-byte UTF-8 character.
  const std::vector<std::string> values{"a'b", "c\\'", "\\", "\"q\"", "?", "\xF0\x9F\x98\x80"};
  for (size_t i = 0; i < values.size(); ++i)
    db_->execute("INSERT INTO sample (id, memo) VALUES (?, ?)",
                 {static_cast<int>(i + 1), values[i]});
  // The same value must also work as a search parameter, and match exactly one of the six rows.
  auto cursor = db_->openQuery("SELECT memo FROM sample WHERE memo = ? ORDER BY id", {"c\\'"});
  ASSERT_TRUE(cursor->next());
  EXPECT_EQ(cursor->text(0), "c\\'");
  EXPECT_FALSE(cursor->next());
  std::vector<std::string> read;
  for (auto c = db_->openQuery("SELECT memo FROM sample ORDER BY id"); c->next();)
    read.emplace_back(c->text(0));
  EXPECT_EQ(read, values);

  // Marks inside quoted texts are not parameters; counts must match.
  auto marks = db_->openQuery("SELECT '?', ? FROM sample WHERE id = 1", {"x"});
  // The quoted mark comes back as text and the single value goes to the second column, so one
  // value is the right count for this statement.
  ASSERT_TRUE(marks->next());
  EXPECT_EQ(marks->text(0), "?");
  EXPECT_EQ(marks->text(1), "x");
  // One value for two marks is refused, and so are two values for one mark; neither is padded with
  // NULL or cut.
  EXPECT_THROW(db_->openQuery("SELECT ?, ?", {"x"}), DataBaseError);
  EXPECT_THROW(db_->openQuery("SELECT ?", {"x", "y"}), DataBaseError);
}

TEST_P(DataBaseTest, OpenCursorsSurviveADisconnect) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (id, name) VALUES (1, 'a'), (2, 'b')");
  auto cursor = db_->openQuery("SELECT name FROM sample ORDER BY id");
  ASSERT_TRUE(cursor->next());
  // Disconnects with one row read and one still to come. The cursor must keep the current row
  // readable and also deliver the next one, so callers need not finish reading before a
  // disconnect.
  db_->disconnect();
  EXPECT_FALSE(db_->isConnected());
  EXPECT_EQ(cursor->text(0), "a");
  ASSERT_TRUE(cursor->next());
  EXPECT_EQ(cursor->text(0), "b");
  EXPECT_FALSE(cursor->next());
  cursor.reset();
  EXPECT_EQ(db_->getRecordCount("sample"), 2);  // connects again on demand
}

TEST_P(DataBaseTest, LoadDataSetCopiesFieldsByNameAndReadsNullAsEmpty) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (id, name, flag, n, f, memo) VALUES (3, 'abc', '1', -4, 2.5, 'm')");
  db_->execute("INSERT INTO sample (id) VALUES (9)");

  MemTable table("DataSetSample");
  table.addField("id", FieldType::AutoInc);
  table.addField("name", FieldType::String, 5);
  table.addField("flag", FieldType::Boolean);
  table.addField("n", FieldType::Integer);
  table.addField("f", FieldType::Float);
  table.addField("memo", FieldType::Memo);
  table.addField("__work", FieldType::String, 10);  // not in the table: left empty
  // The result tells whether the whole table was loaded: true here, false for the filtered and
  // limited reads below. A field without a matching column does not make the load partial.
  EXPECT_TRUE(db_->loadDataSet(table, "sample"));
  ASSERT_EQ(table.recordCount(), 2);
  // Loading leaves the table on its first row, and record numbers start at 1.
  EXPECT_EQ(table.recNo(), 1);
  EXPECT_EQ(table.fieldByName("id").asInteger(), 3);
  EXPECT_EQ(table.fieldByName("name").asString(), "abc");
  EXPECT_TRUE(table.fieldByName("flag").asBoolean());
  EXPECT_EQ(table.fieldByName("n").asInteger(), -4);
  EXPECT_DOUBLE_EQ(table.fieldByName("f").asFloat(), 2.5);
  EXPECT_EQ(table.fieldByName("memo").asString(), "m");
  table.next();
  // Row 9 was inserted with an id alone, so its other columns are NULL and read as "", false and
  // 0.
  EXPECT_EQ(table.fieldByName("id").asInteger(), 9);
  EXPECT_EQ(table.fieldByName("name").asString(), "");
  EXPECT_FALSE(table.fieldByName("flag").asBoolean());
  EXPECT_EQ(table.fieldByName("n").asInteger(), 0);

  // A filtered read replaces the rows and does not count as the whole table.
  EXPECT_FALSE(db_->loadDataSet(table, "sample", "name = 'ABC'"));
  // The filter asks for 'ABC' and finds the stored 'abc': text comparison ignores case in both
  // stores.
  EXPECT_EQ(table.recordCount(), 1);
  // An ordered and limited read is partial even without a filter. Of ids 3 and 9 in descending
  // order, the limit of one keeps 9.
  EXPECT_FALSE(db_->loadDataSet(table, "sample", {}, "*", "id DESC", 1));
  ASSERT_EQ(table.recordCount(), 1);
  EXPECT_EQ(table.fieldByName("id").asInteger(), 9);
}

TEST_P(DataBaseTest, LoadDataSetGivesAnEmptyTableTheResultColumns) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (id, name, flag, n, f, memo) VALUES (1, 'abcde', '0', 5, 1.25, 'long')");
  // No fields are declared, so loadDataSet has to derive them from the columns of the result.
  MemTable table;
  db_->loadDataSet(table, "sample");
  // The id comes back as a plain Integer, not AutoInc, and name is the one column with a size: the
  // 5 characters of its declaration. The memo is text too but carries size 0. Both stores must
  // agree on this list.
  std::vector<FieldDef> expected{{"id", FieldType::Integer, 0},  {"name", FieldType::String, 5},
                                 {"flag", FieldType::Boolean, 0}, {"n", FieldType::Integer, 0},
                                 {"f", FieldType::Float, 0},      {"memo", FieldType::Memo, 0}};
  ASSERT_EQ(table.fieldCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(table.fieldDefs()[i].name, expected[i].name);
    EXPECT_EQ(table.fieldDefs()[i].type, expected[i].type);
    EXPECT_EQ(table.fieldDefs()[i].size, expected[i].size);
  }
  EXPECT_EQ(table.fieldByName("name").asString(), "abcde");
  EXPECT_DOUBLE_EQ(table.fieldByName("f").asFloat(), 1.25);
}

TEST_P(DataBaseTest, UserFilterMustBeOneReadOnlyQuery) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (id, name) VALUES (1, 'a')");
  MemTable table;
  // Each filter starts with a valid condition, so the text up to the semicolon would run as a
  // query by itself; what must be refused is the second statement behind it.
  for (std::string filter : {"1=1; DROP TABLE sample", "1=1; DELETE FROM sample",
                             "name = 'a'; INSERT INTO sample (id) VALUES (2)"}) {
    SCOPED_TRACE(filter);
    EXPECT_THROW(db_->loadDataSet(table, "sample", filter), DataBaseError);
  }
  // One row left proves that no second statement ran: the DELETE would leave 0 rows, the INSERT
  // would make 2, and after the DROP the count itself would throw.
  EXPECT_EQ(db_->getRecordCount("sample"), 1);
  // A single condition is accepted after the refusals, and like also ignores case: 'A%' finds 'a'.
  EXPECT_FALSE(db_->loadDataSet(table, "sample", "name like 'A%'"));
  EXPECT_EQ(table.recordCount(), 1);
}

// Rows written through active records in the single-statement and the batched forms.
struct WrittenRow {
  int id;
  const char* name;  // nullptr: not set
  int flag;          // -1: not set
  int n;             // INT32_MIN: not set
  double f;          // < -1e9: not set
  // nullptr: not set. An empty string is a value of its own and is written as such.
  const char* memo;
};

// Writes the rows through one reused record. Values set for one row must not leak into the next: a
// field left alone after append() ends up NULL, not with the previous row's value.
void writeRows(DataBase& db, const std::string& table, const std::vector<WrittenRow>& rows) {
  ActiveRecord record(table, [&db](ActiveRecord& r) { db.save(r); });
  for (const WrittenRow& r : rows) {
    // append() takes the id after the current one, so the counter is set one below: for id 4 it is
    // set to 3. Setting it for each row also lets a test repeat an id on purpose.
    record.setCurrId(r.id - 1);
    record.append();
    // Sets the memo before the name although it is the last column, so values have to be matched
    // to columns by name and not by the order of the calls.
    if (r.memo) record.fieldByName("memo").setAsString(r.memo);
    if (r.name) record.fieldByName("name").setAsString(r.name);
    if (r.flag >= 0) record.fieldByName("flag").setAsBoolean(r.flag == 1);
    if (r.n != INT32_MIN) record.fieldByName("n").setAsInteger(r.n);
    if (r.f > -1e9) record.fieldByName("f").setAsFloat(r.f);
    record.post();
  }
  // Rows still buffered are written here, before the caller changes the write mode or compares
  // tables.
  db.flush();
}

// Writes the rows one statement each into "single" and batched into "batched", expects both
// tables to hold the same rows, and returns them.
std::vector<std::string> writeSingleAndBatched(DataBase& db, const std::vector<WrittenRow>& rows) {
  for (std::string table : {"single", "batched"}) {
    db.execute(createSampleTableSql(db.dialect(), table));
    db.setTableColumns(table, sampleColumns());
  }
  // The mode belongs to the connection, not to a table. Batching is still on when the function
  // returns.
  db.setBatchWrites(false);
  writeRows(db, "single", rows);
  db.setBatchWrites(true);
  writeRows(db, "batched", rows);
  // The comparison is an EXPECT, so on a difference the rows are still returned and the caller's
  // checks on single values run too.
  std::vector<std::string> single = dumpRows(db, "single");
  EXPECT_EQ(dumpRows(db, "batched"), single);
  return single;
}

TEST_P(DataBaseTest, ATransactionLeftWithoutCommitTakesItsRowsBack) {
  createSampleTable("sample");
  {
    // The inner block ends the first transaction, after its commit, before the second one starts
    // on the same connection.
    db::Transaction kept(*db_);
    db_->execute("INSERT INTO sample (id, name) VALUES (1, 'kept')");
    kept.commit();
  }
  try {
    // The failing SELECT throws past the end of this scope, so the transaction is destroyed
    // without a commit and row 2 is rolled back before the handler is entered.
    db::Transaction failed(*db_);
    db_->execute("INSERT INTO sample (id, name) VALUES (2, 'gone')");
    db_->execute("SELECT * FROM missing_table");
    FAIL() << "the failed statement did not throw";
  } catch (const DataBaseError&) {
  }
  EXPECT_EQ(db_->getRecordCount("sample"), 1);
  // The connection is out of the rolled-back transaction: what follows commits by itself, so
  // another connection sees it.
  db_->execute("INSERT INTO sample (id, name) VALUES (3, 'after')");
  std::unique_ptr<DataBase> other = db_->openLike();
  // Rows 1 and 3 make 2. A count of 1 would mean that the row inserted after the rollback is still
  // held in an open transaction.
  EXPECT_EQ(other->getCount("SELECT COUNT(*) FROM sample"), 2);
  EXPECT_EQ(other->getCount("SELECT COUNT(*) FROM sample WHERE name = 'gone'"), 0);
}

TEST_P(DataBaseTest, BatchedInsertsGiveTheRowsOfSingleStatements) {
  const std::vector<WrittenRow> rows{
      {1, "plain", 1, 10, 1.5, "m"},
      {2, nullptr, -1, INT32_MIN, -2e9, nullptr},                 // only the id
      {3, "it's", 0, -7, -2e9, "back\\slash 'quoted'"},
      {2, "dup", 1, 99, 9.0, "duplicate id: ignored"},           // first row with id 2 stays
      {4, "abcdefgh", 1, 0, -2e9, "\xC3\xA4\xC3\xB6\xC3\xBC"},  // name cut to 5 characters
      {5, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9x", -1, 2147483647, -3.14159, ""},
      {6, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
          "\xF0\x9F\x98\x80",
       0, INT32_MIN, -2e9, "emoji"},
  };
  std::vector<std::string> single = writeSingleAndBatched(*db_, rows);
  // Seven rows go in, but id 2 occurs twice, so six remain; the checks on row 2 show that the
  // later duplicate changed nothing.
  ASSERT_EQ(single.size(), 6u);
  EXPECT_EQ(single[1], "2|<null>|<null>|<null>|<null>|<null>");
  EXPECT_EQ(single[2], "3|it's|0|-7|<null>|back\\slash 'quoted'");
  EXPECT_EQ(single[3], "4|abcde|1|0|<null>|\xC3\xA4\xC3\xB6\xC3\xBC");
  // The name is cut to five characters, not five bytes: "5|" is 2 bytes, five letters of 2 bytes
  // are 10 and the closing "|" is 1, together 13. The sixth character, x, is gone.
  EXPECT_EQ(single[4].substr(0, 13), "5|\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9|");
  // Six emoji of 4 bytes each are cut to five: 2 bytes for "6|", 20 for the name and 2 for "|0"
  // give 24.
  EXPECT_EQ(single[5].substr(0, 24),
            "6|\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80|0");
}

TEST_P(DataBaseTest, RepeatedIdsAmongManyRowsKeepTheFirstRowOfEachId) {
  // Every third row repeats the id before it, so repeats fall inside runs of rows that are
  // written together.
  std::vector<WrittenRow> rows;
  std::vector<std::string> texts;
  // The rows keep c_str() pointers into these strings. Without the reserve a growing vector would
  // move the strings and leave those pointers dangling; 200 texts fit into 300.
  texts.reserve(300);
  for (int id = 1; id <= 200; ++id) {
    texts.push_back("row " + std::to_string(id) + (id % 7 ? "" : " it's"));
    rows.push_back({id, id % 5 ? "abcdefgh" : nullptr, id % 2, id * 3, id % 4 ? -2e9 : 0.25 * id,
                    texts.back().c_str()});
    // The repeat follows one row later than its original: the ids run 1, 2, 3, 2, 4, 5, 6, 5. The
    // 66 repeats must all be dropped, which leaves 200 rows.
    if (id % 3 == 0) rows.push_back({id - 1, "dup", 1, -1, 1.0, "repeated id: not written"});
  }
  std::vector<std::string> single = writeSingleAndBatched(*db_, rows);
  ASSERT_EQ(single.size(), 200u);
  // For id 2 the name is cut to abcde, the flag is 2 % 2 = 0, n is 2 * 3 = 6 and f stays unset
  // because 2 is not a multiple of 4.
  EXPECT_EQ(single[1], "2|abcde|0|6|<null>|row 2");
  EXPECT_EQ(single[4], "5|<null>|1|15|<null>|row 5");
  EXPECT_EQ(single[6], "7|abcde|1|21|<null>|row 7 it's");
}

TEST(ActiveRecordTest, FieldsAreFoundByExactNameInAnyOrder) {
  ActiveRecord record("sample");
  record.append();
  record.fieldByName("a").setAsInteger(1);
  record.fieldByName("b").setAsString("x");
  record.fieldByName("c").setAsBoolean(true);
  // A second append() starts a new row but keeps the field objects and their order; it takes away
  // only the mark that they hold a value.
  record.append();
  // Out of order, skipping one, and a name that differs only in case is another field.
  record.fieldByName("c").setAsInteger(3);
  record.fieldByName("a").setAsInteger(4);
  record.fieldByName("A").setAsInteger(5);
  std::vector<std::string> names;
  for (const ActiveRecordField& f : record.fields()) names.push_back(f.fieldName());
  EXPECT_EQ(names, (std::vector<std::string>{"id", "a", "b", "c", "A"}));
  // A lookup returns the stored field itself, not a copy: a sits at index 1, right behind the id.
  EXPECT_EQ(&record.fieldByName("a"), &record.fields()[1]);
  EXPECT_EQ(record.fieldByName("a").asInteger(), 4);
  EXPECT_EQ(record.fieldByName("c").asInteger(), 3);
  // b was not set in the second row, yet its old text can still be read. Code that writes records
  // must therefore ask hasValue() and not judge by the text.
  EXPECT_FALSE(record.fieldByName("b").hasValue());
  EXPECT_EQ(record.fieldByName("b").asString(), "x");
  // Asking for an unknown name adds a field, as "A" did; repeated lookups of known names add none,
  // so five remain.
  EXPECT_EQ(record.fields().size(), 5u);
}

TEST_P(DataBaseTest, ManyBatchedRowsAllArrive) {
  createSampleTable("sample");
  db_->setTableColumns("sample", sampleColumns());
  ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
  const int count = 60000;  // more than one batch and one transaction
  for (int i = 0; i < count; ++i) {
    record.append();
    record.fieldByName("memo").setAsString(std::string(40, static_cast<char>('a' + i % 26)));
    record.fieldByName("n").setAsInteger(i);
    record.post();
  }
  // A read flushes the buffers first.
  EXPECT_EQ(db_->getRecordCount("sample"), count);
  EXPECT_EQ(db_->getMaxId("sample"), count);
  // n runs from 0 to 59999, so the sum is 59999 * 60000 / 2 = 1799970000. The product before the
  // division exceeds 32 bits, hence the cast on the first factor.
  EXPECT_EQ(db_->getCount("SELECT SUM(n) FROM sample"), std::int64_t(count - 1) * count / 2);
}

TEST_P(DataBaseTest, RecordsOfOneTableMayTouchFieldsInAnyOrder) {
  createSampleTable("sample");
  db_->setTableColumns("sample", sampleColumns());
  for (int round = 0; round < 3; ++round) {
    // New records each round, so one may reuse the address of an earlier one.
    auto first = std::make_unique<ActiveRecord>("sample", [this](ActiveRecord& r) { db_->save(r); });
    auto second = std::make_unique<ActiveRecord>("sample", [this](ActiveRecord& r) { db_->save(r); });
    // With counters at round * 10 and round * 10 + 5, the ids are 1 and 6, then 11 and 16, then 21
    // and 26; the two records take turns without a clash.
    first->setCurrId(round * 10);
    second->setCurrId(round * 10 + 5);
    first->append();
    // Even rounds set name to 7 and then n to 8; odd rounds set n to 7 and then name to 8. Hence
    // row 1 reads 7 and 8 but row 11 reads 8 and 7. A column order remembered from an earlier
    // record would swap them.
    first->fieldByName(round % 2 ? "n" : "name").setAsString("7");
    first->fieldByName(round % 2 ? "name" : "n").setAsString("8");
    first->post();
    second->append();
    second->fieldByName("memo").setAsString("m");
    second->fieldByName("name").setAsString("x");
    second->post();
  }
  EXPECT_EQ(dumpRows(*db_, "sample"),
            (std::vector<std::string>{"1|7|<null>|8|<null>|<null>", "6|x|<null>|<null>|<null>|m",
                                      "11|8|<null>|7|<null>|<null>", "16|x|<null>|<null>|<null>|m",
                                      "21|7|<null>|8|<null>|<null>", "26|x|<null>|<null>|<null>|m"}));
}

TEST_P(DataBaseTest, WriteErrorsOtherThanDuplicatesReachTheCaller) {
  // Columns can be declared for a table that was not created; the error comes only when a row is
  // written.
  db_->setTableColumns("missing", sampleColumns());
  ActiveRecord record("missing", [this](ActiveRecord& r) { db_->save(r); });
  for (bool batched : {true, false}) {
    SCOPED_TRACE(batched);
    db_->setBatchWrites(batched);
    // The flush belongs inside the expectation: a buffered row may not reach the store before it,
    // while a single statement fails in post() already.
    EXPECT_THROW(
        {
          record.append();
          record.fieldByName("name").setAsString("x");
          record.post();
          db_->flush();
        },
        DataBaseError);
  }
  // Unknown column on an existing table: the store's own error.
  createSampleTable("sample");
  db_->setTableColumns("sample", sampleColumns());
  ActiveRecord sample("sample", [this](ActiveRecord& r) { db_->save(r); });
  sample.append();
  sample.fieldByName("no_such_column").setAsInteger(1);
  // The loop above ended with batching off, so post() runs the statement itself and throws without
  // a flush.
  EXPECT_THROW(sample.post(), DataBaseError);
}

TEST_P(DataBaseTest, SaveRejectsRecordsOutsideInsertAndEdit) {
  createSampleTable("sample");
  ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
  // A new record is in neither insert nor edit mode. The try block, rather than EXPECT_THROW,
  // gives access to the message, which is compared in full.
  try {
    record.post();
    FAIL() << "posted in fsNone mode";
  } catch (const DataBaseError& e) {
    EXPECT_STREQ(e.what(), "ActiveRecord \"sample\" in fsNone mode");
  }
  // An update finds its row by the id, so an edit without one is refused before it could touch the
  // table.
  record.idField().clearValue();
  record.edit();
  try {
    record.post();
    FAIL() << "edited without id";
  } catch (const DataBaseError& e) {
    EXPECT_STREQ(e.what(), "ActiveRecord \"sample\" in fsEdit mode has no ID value");
  }
}

TEST_P(DataBaseTest, EditUpdatesOnlyTheSetFieldsOfThatRow) {
  createSampleTable("sample");
  db_->setTableColumns("sample", sampleColumns());
  writeRows(*db_, "sample", {{1, "one", 1, 1, -2e9, "m1"}, {2, "two", 0, 2, -2e9, "m2"}});
  ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
  record.append();  // buffered insert of id 1 again: a duplicate, ignored at the flush
  record.post();
  // Moves the record from the new row to stored row 2; edit() then makes post() an update of that
  // id.
  record.idField().setAsInteger(2);
  record.edit();
  record.fieldByName("name").setAsString("changed-too-long");
  record.fieldByName("flag").setAsBoolean(true);
  record.post();
  // Row 1 keeps its values although a bare row with id 1 was posted. In row 2 the name is cut to
  // chang and the flag becomes 1, while n and memo, which were not set, keep 2 and m2.
  EXPECT_EQ(dumpRows(*db_, "sample"),
            (std::vector<std::string>{"1|one|1|1|<null>|m1", "2|chang|1|2|<null>|m2"}));
}

TEST_P(DataBaseTest, RepositoryContinuesAfterTheStoredIds) {
  for (std::string_view t : kActiveRecordTables) {
    if (t == "dir" || t == "dpc") createSampleTable(std::string(t));
  }
  db_->execute("INSERT INTO dir (id) VALUES (41)");
  db_->execute("INSERT INTO dpc (id) VALUES (9)");
  ActiveRecordRepository repository(*db_);
  EXPECT_EQ(repository.activeRecordDir().tableName(), "dir");
  EXPECT_EQ(repository.activeRecordProject().tableName(), "project");
  EXPECT_EQ(repository.activeRecordLoopCondition().tableName(), "loop_condition");
  // Finding a record by table name gives the same object as the accessor, so both ways share one
  // id counter.
  EXPECT_EQ(repository.findRecord("function"), &repository.activeRecordFunction());
  // Only the tables that exist can be asked for their highest id.
  for (std::string_view t : kActiveRecordTables)
    if (t != "dir" && t != "dpc" && t != "summary" && t != "validation_result" && t != "project")
      createSampleTable(std::string(t));
  // Reads the highest stored ids into the counters. It has to manage without summary,
  // validation_result and project, which this test does not create.
  repository.setCurrIds();
  repository.activeRecordDir().append();
  // The stored 41 is continued with 42; without setCurrIds the counter would start at 1 and the
  // row could collide with stored ones.
  EXPECT_EQ(repository.activeRecordDir().idField().asInteger(), 42);
  repository.activeRecordDir().post();
  repository.activeRecordDpc().append();  // dpc ids are not continued
  EXPECT_EQ(repository.activeRecordDpc().idField().asInteger(), 1);
  // The file table exists but is empty, so its highest id is 0 and the first new id is 1.
  repository.activeRecordFile().append();
  EXPECT_EQ(repository.activeRecordFile().idField().asInteger(), 1);
  // Only the dir record was posted. The rows appended for dpc and file exist in memory alone and
  // are not written.
  repository.flush();
  EXPECT_EQ(db_->getMaxId("dir"), 42);
}

// GoogleTest expands the suite when the program starts, so the TEST_P cases defined below this
// point run for both stores too. storeName supplies the readable suffix.
INSTANTIATE_TEST_SUITE_P(Stores, DataBaseTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         testing::storeName);

// The rows of RepeatedIdsAmongManyRows... as values in column order, handed over in runs of
// uneven sizes, so runs of one multi-row statement span calls and end inside them.
TEST_P(DataBaseTest, RowsHandedOverAsValuesGiveTheRowsOfSavedRecords) {
  std::vector<WrittenRow> rows;
  std::vector<std::string> texts;
  texts.reserve(400);
  for (int id = 1; id <= 300; ++id) {
    texts.push_back("row " + std::to_string(id) + (id % 7 ? "" : " it's \xC3\xA4"));
    // The unset columns follow different cycles: name at multiples of 5, flag at 3, n at 4, memo
    // at 11, while f is set only at multiples of 6. NULLs thus fall in changing combinations.
    rows.push_back({id, id % 5 ? "abcde" : nullptr, id % 3 - 1, id % 4 ? id * 3 : INT32_MIN,
                    id % 6 ? -2e9 : 0.25 * id, id % 11 ? texts.back().c_str() : nullptr});
    if (id % 9 == 0) rows.push_back({id - 1, "dup", 1, -1, 1.0, "repeated id: not written"});
  }
  for (std::string table : {"saved", "values"}) {
    createSampleTable(table);
    db_->setTableColumns(table, sampleColumns());
  }
  writeRows(*db_, "saved", rows);

  std::vector<RowValue> values;
  for (const WrittenRow& r : rows) {
    // A value left as constructed stands for NULL, so the blocks below fill in only what the row
    // sets.
    RowValue id, name, flag, n, f, memo;
    id.kind = SqlValue::Kind::Integer;
    id.integer = r.id;
    if (r.name) {
      name.kind = SqlValue::Kind::Text;
      name.text = r.name;
    }
    if (r.flag >= 0) {
      flag.kind = SqlValue::Kind::Text;
      flag.text = r.flag == 1 ? "1" : "0";
    }
    if (r.n != INT32_MIN) {
      n.kind = SqlValue::Kind::Integer;
      n.integer = r.n;
    }
    if (r.f > -1e9) {
      f.kind = SqlValue::Kind::Float;
      f.real = r.f;
    }
    if (r.memo) {
      memo.kind = SqlValue::Kind::Text;
      memo.text = r.memo;
    }
    // Appends six values per row in the order of sampleColumns(); insertRows has no names to go
    // by, so the order alone decides the column.
    values.insert(values.end(), {id, name, flag, n, f, memo});
  }
  const int target = db_->insertTarget("values", sampleColumns());
  const size_t width = sampleColumns().size();
  size_t at = 0;
  // The run lengths go 1, 4, 13, 40, 27, 35, 12 and so on. The remainder plus one is at least 1,
  // so the loop always advances, and std::min cuts the last run to the rows left.
  for (size_t run = 1; at < rows.size(); run = run * 3 % 47 + 1) {
    const size_t count = std::min(run, rows.size() - at);
    db_->insertRows(target, values.data() + at * width, count);
    at += count;
  }
  db_->flush();

  std::vector<std::string> saved = dumpRows(*db_, "saved");
  // 333 rows were handed over, 33 of them with a repeated id; the first row of each id stays, as
  // with saved records.
  ASSERT_EQ(saved.size(), 300u);
  EXPECT_EQ(dumpRows(*db_, "values"), saved);
}

// A store may skip binding a value equal to the one a statement holds from its last run.
// Rows come from one buffer refilled for every call, so texts of different rows lie at the
// same addresses; numbers, lasting texts and NULLs repeat, change and repeat again.
TEST_P(DataBaseTest, RowsFromOneRefilledBufferKeepTheirOwnValues) {
  createSampleTable("values");
  db_->setTableColumns("values", sampleColumns());
  const int target = db_->insertTarget("values", sampleColumns());
  const size_t width = sampleColumns().size();
  constexpr int kRows = 300;
  constexpr size_t kSlot = 8;
  std::vector<RowValue> values;
  // A run is at most 37 rows, since a remainder of 37 is at most 36, so 64 slots suffice. The
  // longest name, n300, takes 4 of the 8 bytes in its slot. The vector does not grow, so views
  // into it stay valid.
  std::vector<char> texts(64 * kSlot);
  std::vector<std::string> expected;
  int id = 0;
  for (size_t run = 1; id < kRows; run = run * 5 % 37 + 1) {
    values.clear();
    for (size_t r = 0; r < run && id < kRows; ++r) {
      ++id;
      RowValue v[6];
      v[0].kind = SqlValue::Kind::Integer;
      v[0].integer = id;
      const std::string name = "n" + std::to_string(id % 1000);
      // Overwrites the slot that row r of the previous call used. A store that kept the view
      // instead of the characters would now see this row's name under the old address.
      std::copy(name.begin(), name.end(), texts.begin() + static_cast<std::ptrdiff_t>(r * kSlot));
      v[1].kind = SqlValue::Kind::Text;
      v[1].text = std::string_view(texts.data() + r * kSlot, name.size());
      const bool hasFlag = id % 10 != 0;
      // The flag changes every three ids (1 to 2 true, 3 to 5 false, 6 to 8 true) and is NULL at
      // multiples of 10, so equal values repeat, change and return.
      const bool flag = (id / 3) % 2 == 0;
      if (hasFlag) {
        v[2].kind = SqlValue::Kind::Text;
        v[2].text = booleanText(flag);
      }
      // n is 7 up to id 99, NULL from 100 to 120, then 7 again up to 199. A store that skips equal
      // values must notice the NULL in between. From 200 on, id / 50 gives 4, then 5, and 6 for id
      // 300.
      const bool hasN = id < 100 || id > 120;
      const int n = id < 200 ? 7 : id / 50;
      if (hasN) {
        v[3].kind = SqlValue::Kind::Integer;
        v[3].integer = n;
      }
      // Multiples of 13 win over multiples of 5, so id 65 gets x, not y; other ids leave the memo
      // NULL.
      const char memo = id % 13 == 0 ? 'x' : id % 5 == 0 ? 'y' : 0;
      if (memo) {
        v[5].kind = SqlValue::Kind::Text;
        v[5].text = lastingText(memo);
      }
      values.insert(values.end(), v, v + 6);
      expected.push_back(std::to_string(id) + "|" + name + "|" + (hasFlag ? (flag ? "1" : "0") : "<null>") + "|" +
                         (hasN ? std::to_string(n) : "<null>") + "|<null>|" + (memo ? std::string(1, memo) : "<null>"));
    }
    db_->insertRows(target, values.data(), values.size() / width);
  }
  db_->flush();
  EXPECT_EQ(dumpRows(*db_, "values"), expected);
}

TEST(SqliteDataBaseTest, DeferredCheckpointsLeaveCommittedRowsInTheLogUntilAsked) {
  auto dir = testing::scratchDir("sqlite_checkpoints");
  DataBaseConfig config;
  config.storageDir = dir.string();
  DataBase writer(config);
  ASSERT_TRUE(writer.connect());
  writer.createDatabase("log");
  writer.setDatabaseName("log");
  writer.execute(createSampleTableSql(SqlDialect::Sqlite, "sample"));
  writer.setTableColumns("sample", sampleColumns());
  // Measures the database file alone, without the write-ahead log beside it, which is where
  // deferred commits stay.
  const auto fileSize = [&] { return std::filesystem::file_size(dir / "log.sqlite"); };
  const std::uintmax_t empty = fileSize();

  writer.setCheckpointsDeferred(true);
  ActiveRecord record("sample", [&writer](ActiveRecord& r) { writer.save(r); });
  const std::string memo(200, 'm');
  for (int i = 0; i < 20000; ++i) {
    record.append();
    record.fieldByName("memo").setAsString(memo);
    record.post();
  }
  writer.flush();
  // Committed: another connection reads every row, but the database file has not grown.
  DataBase reader(config);
  ASSERT_TRUE(reader.connect());
  reader.setDatabaseName("log");
  EXPECT_EQ(reader.getRecordCount("sample"), 20000);
  EXPECT_EQ(fileSize(), empty);

  writer.checkpoint();
  // The 20000 memos of 200 characters make 4000000 bytes, so the file must grow by more than that
  // once the log has been copied into it.
  EXPECT_GT(fileSize(), empty + 20000u * 200u);
  EXPECT_EQ(reader.getRecordCount("sample"), 20000);
}

// A page cache belongs to the open file: the size asked for holds for each file the
// connection opens next, the new snapshot file in both of its stages included.
TEST(SqliteDataBaseTest, PageCacheSizeHoldsForEveryFileOpenedUntilReset) {
  DataBaseConfig config;
  config.storageDir = testing::scratchDir("sqlite_cache").string();
  DataBase db(config);
  ASSERT_TRUE(db.connect());
  db.createDatabase("cache");
  db.setDatabaseName("cache");
  const std::int64_t opening = db.getCount("PRAGMA cache_size");
  // The later checks would prove nothing if the connection already opened with the size that is
  // asked for below.
  ASSERT_NE(opening, -16384);

  db.setPageCacheSize(16);
  // SQLite reports a negative cache_size in KiB: 16 MiB * 1024 = 16384 KiB, hence -16384.
  EXPECT_EQ(db.getCount("PRAGMA cache_size"), -16384);
  ASSERT_TRUE(db.beginNewSnapshotFile());
  EXPECT_EQ(db.getCount("PRAGMA cache_size"), -16384);
  db.shareNewSnapshotFile();
  EXPECT_EQ(db.getCount("PRAGMA cache_size"), -16384);
  // Zero takes the request back. The current file returns to the size it opened with, and so does
  // the file in use after the discard.
  db.setPageCacheSize(0);
  EXPECT_EQ(db.getCount("PRAGMA cache_size"), opening);
  db.discardNewSnapshotFile();
  EXPECT_EQ(db.getCount("PRAGMA cache_size"), opening);
}

TEST(SqliteDataBaseTest, EachDatabaseIsAFileInTheStorageFolder) {
  auto dir = testing::scratchDir("sqlite_files");
  DataBaseConfig config;
  config.storageDir = (dir / ".code").string();
  DataBase db(config);
  EXPECT_FALSE(db.databaseExists("shop"));  // not connected yet
  ASSERT_TRUE(db.connect());
  EXPECT_FALSE(db.databaseExists("shop"));
  db.createDatabase("shop");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / ".code" / "shop.sqlite"));
  EXPECT_TRUE(db.databaseExists("SHOP"));
  db.setDatabaseName("SHOP");
  db.execute(createSampleTableSql(SqlDialect::Sqlite, "sample"));
  // The upper-case name selected the existing shop.sqlite. This check relies on a file system that
  // tells upper from lower case.
  EXPECT_FALSE(std::filesystem::exists(dir / ".code" / "SHOP.sqlite"));

  // Names that would leave the folder are refused and counted.
  for (std::string bad : {"../escape", "a/b", "..", ""}) {
    SCOPED_TRACE(bad);
    std::int64_t before = db.statementErrorCount();
    db.createDatabase(bad);
    // A refused name does not throw; it raises the counter by exactly one, like a swallowed
    // statement error.
    EXPECT_EQ(db.statementErrorCount(), before + 1);
    EXPECT_FALSE(db.databaseExists(bad));
  }
  // The storage folder is .code below dir, so "../escape" would have put its file here.
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.sqlite"));
}

TEST(SqliteDataBaseTest, StatementsWithoutADatabaseFail) {
  DataBaseConfig config;
  config.storageDir = testing::scratchDir("sqlite_none").string();
  DataBase db(config);
  EXPECT_THROW(db.getCount("SELECT 1"), DataBaseError);
  db.execSql("SELECT 1");
  // Two statements failed but one is counted: the error that getCount threw went to the caller,
  // and only the one swallowed by execSql enters the count.
  EXPECT_EQ(db.statementErrorCount(), 1);
}

TEST(MySqlDataBaseTest, RefusedLoginGivesFalse) {
  QM_REQUIRE_MYSQL_SERVER(server);
  struct Case {
    const char* name;
    DataBaseConfig config;
  };
  // Each case changes one thing about a working login: the password, the user, or the address,
  // where port 1 on the local machine stands for a server that does not answer.
  const std::vector<Case> cases{
      {"wrong password", {server.host, server.port, server.user, server.password + "x", "", ""}},
      {"unknown user", {server.host, server.port, "qm_h3_nobody", "pw", "", ""}},
      {"nothing listening", {"127.0.0.1", 1, server.user, server.password, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataBase db(c.config);
    EXPECT_FALSE(db.connect());
    EXPECT_FALSE(db.lastConnectError().empty());
    EXPECT_FALSE(db.isConnected());
    EXPECT_FALSE(db.databaseExists("mysql"));
    // The failed connect does not block later calls: each statement still ends in its usual error
    // path, thrown here and counted for execSql below.
    EXPECT_THROW(db.getCount("SELECT 1"), DataBaseError);
    db.execSql("SELECT 1");
    EXPECT_EQ(db.statementErrorCount(), 1);
  }
}

TEST(MySqlDataBaseTest, ServerGoneMidSessionGivesAnErrorAndReconnects) {
  QM_REQUIRE_MYSQL_SERVER(server);
  DataBaseConfig config = server.config();
  DataBase victim(config);
  DataBase killer(config);
  ASSERT_TRUE(victim.connect());
  ASSERT_TRUE(killer.connect());
  // The server's id for the victim's session, which the second connection needs for its KILL.
  std::int64_t id = victim.getCount("SELECT CONNECTION_ID()");
  killer.execute("KILL " + std::to_string(id));
  // The first statement after the loss reports the error instead of being repeated on a new
  // session behind the caller's back.
  EXPECT_THROW(victim.getCount("SELECT 1"), DataBaseError);
  // The lost session is dropped; the next statement connects anew.
  EXPECT_EQ(victim.getCount("SELECT 2"), 2);
  EXPECT_NE(victim.getCount("SELECT CONNECTION_ID()"), id);
}

TEST(MySqlDataBaseTest, SessionLostWithBufferedRowsReportsTheWriteError) {
  QM_REQUIRE_MYSQL_SERVER(server);
  DataBaseConfig config = server.config();
  DataBase victim(config);
  DataBase killer(config);
  ASSERT_TRUE(victim.connect());
  ASSERT_TRUE(killer.connect());
  const std::string name = "qm_h3_lost_rows";
  // Removes what an aborted run may have left, since createDatabase would keep an existing
  // database with its rows.
  victim.execSql("DROP DATABASE IF EXISTS " + name);
  victim.createDatabase(name);
  victim.setDatabaseName(name);
  victim.execute(createSampleTableSql(SqlDialect::MySql, "sample"));
  victim.setTableColumns("sample", sampleColumns());
  ActiveRecord record("sample", [&victim](ActiveRecord& r) { victim.save(r); });
  for (int i = 0; i < 10; ++i) {
    record.append();
    record.fieldByName("name").setAsString("r");
    record.post();
  }
  // Asking for the connection id is a read, and reads flush the buffer first. The ten rows are
  // therefore stored before the session ends.
  killer.execute("KILL " + std::to_string(victim.getCount("SELECT CONNECTION_ID()")));
  // This eleventh row is the one that gets lost: it is buffered while the session is already gone,
  // and the flush has to report that.
  record.append();
  record.post();
  EXPECT_THROW(victim.flush(), DataBaseError);
  // The rows that were written before stay; the lost buffer is not retried silently.
  EXPECT_EQ(victim.getRecordCount("sample"), 10);
  victim.execSql("DROP DATABASE " + name);
}

TEST(MySqlDataBaseTest, SessionTreatsBackslashesAsPlainAndUsesUtf8mb4) {
  QM_REQUIRE_MYSQL_SERVER(server);
  DataBase db(server.config());
  // No connect() came before: the query opens the connection itself. The last literal is 'a\';
  // with backslash escapes active, its closing quote would be swallowed and the statement would
  // not parse.
  auto cursor = db.openQuery("SELECT @@SESSION.sql_mode, @@character_set_client, 'a\\'");
  ASSERT_TRUE(cursor->next());
  EXPECT_NE(std::string(cursor->text(0)).find("NO_BACKSLASH_ESCAPES"), std::string::npos);
  // Without ANSI_QUOTES, MySQL reads double quotes as string delimiters and not as identifier
  // quotes.
  EXPECT_EQ(std::string(cursor->text(0)).find("ANSI_QUOTES"), std::string::npos);
  EXPECT_EQ(cursor->text(1), "utf8mb4");
  EXPECT_EQ(cursor->text(2), "a\\");
}

}  // namespace
}  // namespace qm::db
