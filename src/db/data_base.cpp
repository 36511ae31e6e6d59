/*
 * Gives the program one interface to an embedded SQLite file or a MySQL server. The backend is
 * made on first use, and most statements go through connectedBackend, which first writes buffered
 * rows, then connects and selects the database, so that a query sees what was saved before it.
 * Posted records take another path: save packs inserts into the backend's buffer when batching is
 * on and falls back to single statements. Cached layouts depend on the backend and on the table
 * columns, and are dropped when either changes.
 */
#include "db/data_base.h"
#include "db/sql_where.h"

#include <charconv>
#include <cmath>

#include "db/active_record.h"
#include "db/db_backend.h"
#include "support/text.h"

namespace qm::db {

namespace {

constexpr size_t kKeptStatementErrors = 50;

// Only String columns with a positive size are cut; an unknown column leaves the value whole. The
// cut goes through utf8Prefix, so it does not split a character.
std::string cutToColumn(std::string_view value, const FieldDef* column) {
  if (!column || column->type != FieldType::String || column->size <= 0 ||
      value.size() <= static_cast<size_t>(column->size))
    return std::string(value);
  return text::utf8Prefix(value, static_cast<size_t>(column->size));
}

// The value a field is written with, by the kind last set.
SqlValue fieldValue(const ActiveRecordField& field, const FieldDef* column) {
  switch (field.dataType()) {
    case FieldDataType::Text: return SqlValue(cutToColumn(field.asString(), column));
    case FieldDataType::Boolean: return SqlValue(field.asBoolean());
    case FieldDataType::Integer: return SqlValue(static_cast<std::int64_t>(field.asInteger()));
    case FieldDataType::Float: return SqlValue(field.asFloat());
    case FieldDataType::None: break;
  }
  return SqlValue();
}

// The match is exact, case included. The result points into the given vector, which layoutOf uses
// to work out the column's index.
const FieldDef* findColumn(const std::vector<FieldDef>* columns, std::string_view name) {
  if (!columns) return nullptr;
  for (const FieldDef& c : *columns)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

// Anything but "1" and "true" in any case is false, so "2", "yes" and an empty text are all false.
bool isTrueText(std::string_view value) { return value == "1" || text::equalsIgnoreCase(value, "true"); }

// This has the same type mapping as putValue but goes through the table's setAs calls. A new field
// type has to be added to both switches.
void copyValue(MemTable& table, int field, const RowCursor& row, int column) {
  switch (table.fieldDefs()[static_cast<size_t>(field)].type) {
    case FieldType::AutoInc:
    case FieldType::Integer: table.setAsInteger(field, row.integer(column)); return;
    case FieldType::Float: table.setAsFloat(field, row.real(column)); return;
    case FieldType::Boolean: table.setAsBoolean(field, isTrueText(row.text(column))); return;
    case FieldType::String:
    case FieldType::Memo: table.setAsString(field, row.text(column)); return;
  }
}

// Writes straight into the row that loadDataSet opened with beginRow. The field's declared type
// decides how the column is read, not the type the store reports.
void putValue(MemTable& table, int field, const RowCursor& row, int column) {
  switch (table.fieldDefs()[static_cast<size_t>(field)].type) {
    case FieldType::AutoInc:
    case FieldType::Integer: table.putInteger(field, row.integer(column)); return;
    case FieldType::Float: table.putFloat(field, row.real(column)); return;
    case FieldType::Boolean: table.putBoolean(field, isTrueText(row.text(column))); return;
    case FieldType::String:
    case FieldType::Memo: table.putText(field, row.text(column)); return;
  }
}

// Rounds to two decimals: 3.14159 becomes 314.159, then 314, then "3.14". NaN and infinity have no
// SQL literal and become "0". to_chars ignores the locale, so the decimal separator is always a
// point.
std::string formatSqlFloat(double value) {
  if (!std::isfinite(value)) return "0";
  double rounded = std::round(value * 100.0) / 100.0;
  // -0.001 rounds to negative zero, which compares equal to 0 and is replaced by the positive one.
  if (rounded == 0) rounded = 0;  // no "-0"
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

namespace {
// Entry c holds the character with code c, so a pointer to that entry can serve as a one-character
// text.
constexpr std::array<char, 128> everyAsciiCharacter() {
  std::array<char, 128> chars{};
  for (size_t c = 0; c < chars.size(); ++c) chars[c] = static_cast<char>(c);
  return chars;
}
}  // namespace

// constinit makes the compiler reject a run-time initialisation, so the table is ready before any
// static object's constructor runs.
constinit const std::array<char, 128> kCharTexts = everyAsciiCharacter();

// Follows the same cutting rule as cutToColumn without copying: only the length is taken from
// utf8Prefix, and the result is a view into value. The caller must keep value alive as long as the
// view is used.
std::string_view textForColumn(std::string_view value, const FieldDef& column) {
  if (column.type != FieldType::String || column.size <= 0 ||
      value.size() <= static_cast<size_t>(column.size))
    return value;
  return value.substr(0, text::utf8Prefix(value, static_cast<size_t>(column.size)).size());
}

// Rejects names that would be no plain file name: empty, the two dot entries, and names with a
// slash or a NUL byte. The explicit length 2 is needed because the view would otherwise end before
// the NUL.
bool isUsableDatabaseName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Ignores case and returns the first match, or -1 when no column has the name.
int RowCursor::columnIndex(std::string_view name) const {
  for (int i = 0; i < columnCount(); ++i)
    if (text::equalsIgnoreCase(columnName(i), name)) return i;
  return -1;
}

void RowCursor::putRow(MemTable& table, const std::vector<ColumnCopy>& copies) const {
  // A NULL column is skipped, so the field keeps the value a new row starts with.
  for (const ColumnCopy& copy : copies)
    if (!isNull(copy.column)) putValue(table, copy.field, *this, copy.column);
}

// Pairs fields and columns by name once per query, so that reading a row needs no lookups. Fields
// without a column in the result are left out, as are columns without a field.
std::vector<ColumnCopy> columnCopies(const MemTable& table, const RowCursor& cursor) {
  std::vector<ColumnCopy> copies;
  for (int f = 0; f < table.fieldCount(); ++f) {
    const FieldDef& def = table.fieldDefs()[static_cast<size_t>(f)];
    int c = cursor.columnIndex(def.name);
    if (c >= 0) copies.push_back({f, c, def.type});
  }
  return copies;
}

DataBase::DataBase(DataBaseConfig config) : config_(std::move(config)) {}

DataBase::~DataBase() {
  // An exception that leaves a destructor ends the program, so a failed flush is caught and
  // recorded, and the disconnect below still happens.
  try {
    flush();
  } catch (const std::exception& e) {
    recordStatementError("(rows not written when the connection closed)", e.what());
  }
  if (backend_) backend_->disconnect();
}

// The answer comes from the configuration alone, so it is available before any connection is made.
SqlDialect DataBase::dialect() const {
  return config_.isEmbedded() ? SqlDialect::Sqlite : SqlDialect::MySql;
}

bool DataBase::writesInParallel() const { return dialect() == SqlDialect::MySql; }

bool DataBase::keepsCommitLog() const { return dialect() == SqlDialect::Sqlite; }

bool DataBase::updatesInGivenOrder() const { return dialect() == SqlDialect::MySql; }

void DataBase::noticeSchemaChanges() {
  // Without an open connection there is nothing to tell the backend, and none is opened for it.
  if (backend_ && backend_->isConnected()) connectedBackend().noticeSchemaChanges();
}

void DataBase::setConfig(const DataBaseConfig& config) {
  // The database name is not compared or taken over; setDatabaseName does that. A call with
  // unchanged connection data keeps the connection open.
  if (config.host == config_.host && config.port == config_.port &&
      config.userName == config_.userName && config.password == config_.password &&
      config.storageDir == config_.storageDir)
    return;
  // Has to come before the fields change: disconnect first writes the buffered rows, and they
  // belong to the old connection.
  disconnect();
  backend_.reset();
  // The layouts and widths refer to insert targets numbered by the old backend and mean nothing to
  // a new one.
  layouts_.clear();
  targetWidths_.clear();
  config_.host = config.host;
  config_.port = config.port;
  config_.userName = config.userName;
  config_.password = config.password;
  config_.storageDir = config.storageDir;
}

void DataBase::setDatabaseName(const std::string& name) {
  // An unknown name is ignored without an error, and so is any name while there is no connection,
  // since databaseExists then returns false.
  if (databaseExists(name)) config_.dataBaseName = name;
}

DbBackend& DataBase::backend() {
  if (!backend_) {
    // The settings made before the backend existed, or kept from an earlier one, are applied as
    // soon as it is made.
    backend_ = config_.isEmbedded() ? makeSqliteBackend(config_) : makeMySqlBackend(config_);
    if (checkpointsDeferred_) backend_->setCheckpointsDeferred(true);
    if (pageCacheMiB_ > 0) backend_->setPageCacheSize(pageCacheMiB_);
  }
  return *backend_;
}

ConnectionSettings DataBase::connectionSettings() const {
  // The table columns and the batch mode go along, so a connection opened from these settings
  // knows the same tables and writes in the same way.
  return {config_, checkpointsDeferred_, pageCacheMiB_, batchWrites_, tableColumns_};
}

std::unique_ptr<DataBase> DataBase::openLike() const { return openLike(connectionSettings()); }

std::unique_ptr<DataBase> DataBase::openLike(const ConnectionSettings& settings) {
  auto connection = std::make_unique<DataBase>(settings.config);
  connection->checkpointsDeferred_ = settings.checkpointsDeferred;
  connection->pageCacheMiB_ = settings.pageCacheMiB;
  connection->batchWrites_ = settings.batchWrites;
  connection->tableColumns_ = settings.tableColumns;
  // Tested before anything is opened, because connectedBackend would go on to select a database
  // with an empty name.
  if (settings.config.dataBaseName.empty()) throw DataBaseError("No database selected");
  // Opens the database, which the store refuses in its own words when it is not there.
  connection->connectedBackend();
  return connection;
}

void DataBase::setPageCacheSize(int mebibytes) {
  pageCacheMiB_ = mebibytes;
  // The value is remembered above even without a backend; backend() passes it on later.
  if (backend_) backend_->setPageCacheSize(mebibytes);
}

void DataBase::setCheckpointsDeferred(bool deferred) {
  checkpointsDeferred_ = deferred;
  if (backend_) backend_->setCheckpointsDeferred(deferred);
}

// Returns false on a server, where there is no file to replace. Otherwise the sequence is begin,
// optionally share, then replace or discard, with config_.newFile holding the stage.
bool DataBase::beginNewSnapshotFile() {
  if (!config_.isEmbedded()) return false;
  // Rows buffered so far belong to the current file and must be written before the stage changes.
  flush();
  if (!connect()) throw DataBaseError(lastConnectError_);
  try {
    backend_->setNewFileStage(config_.dataBaseName, NewSnapshotFile::BulkLoad);
    config_.newFile = NewSnapshotFile::BulkLoad;
    // Opened now, so that a file that cannot be made stops the run before it writes anything.
    connectedBackend();
  } catch (...) {
    // When setNewFileStage itself failed, config_.newFile is still None and this call does
    // nothing; the backend's stage is reset below in both cases.
    discardNewSnapshotFile();
    backend_->setNewFileStage(config_.dataBaseName, NewSnapshotFile::None);
    throw;
  }
  return true;
}

void DataBase::shareNewSnapshotFile() {
  if (config_.newFile != NewSnapshotFile::BulkLoad) return;
  // The bulk-loaded rows are written while the old stage still applies. Any stage but BulkLoad
  // makes the whole call a no-op.
  flush();
  backend_->setNewFileStage(config_.dataBaseName, NewSnapshotFile::Shared);
  config_.newFile = NewSnapshotFile::Shared;
  connectedBackend();
}

void DataBase::replaceWithNewSnapshotFile() {
  if (config_.newFile == NewSnapshotFile::None) return;
  // The last buffered rows have to be in the new file before it takes the old one's place.
  flush();
  config_.newFile = NewSnapshotFile::None;
  backend_->replaceWithNewFile(config_.dataBaseName);
}

void DataBase::discardNewSnapshotFile() {
  if (config_.newFile == NewSnapshotFile::None) return;
  config_.newFile = NewSnapshotFile::None;
  // The rows still buffered belong to the file that goes.
  if (backend_) backend_->removeNewFile(config_.dataBaseName);
}

std::int64_t DataBase::commitLogBytes() { return backend_ ? backend_->commitLogBytes() : 0; }

void DataBase::checkpoint() {
  // A checkpoint never opens a connection of its own.
  if (!isConnected()) return;
  connectedBackend().checkpoint();
}

// Safe to call repeatedly: an open connection returns true at once. A failure is returned as false
// with its text kept in lastConnectError_, which a later success clears.
bool DataBase::connect() {
  DbBackend& b = backend();
  if (b.isConnected()) return true;
  std::string error;
  bool ok = b.connect(error);
  lastConnectError_ = ok ? std::string() : error;
  return ok;
}

void DataBase::disconnect() {
  if (!backend_) return;
  if (backend_->isConnected()) flush();
  backend_->disconnect();
}

bool DataBase::isConnected() const { return backend_ && backend_->isConnected(); }

// The common entry for statements. The flush comes first so that the statement sees the rows
// posted before it, and selecting the database each time makes sure that the configured one is
// used. It throws when no connection can be made.
DbBackend& DataBase::connectedBackend() {
  flush();
  if (!connect()) throw DataBaseError("Cannot connect to the database server: " + lastConnectError_);
  backend_->selectDatabase(config_.dataBaseName);
  return *backend_;
}

void DataBase::setBatchWrites(bool on) {
  // Rows buffered so far are written before the mode changes, so they do not end up behind later
  // single inserts.
  flush();
  batchWrites_ = on;
}

void DataBase::flush() {
  // Does nothing without a backend or buffered rows, so callers need no test of their own.
  if (backend_ && backend_->hasBufferedRows()) backend_->flushInserts();
}

// False means that no connection could be made, and the list is then empty. Errors from the flush
// or the query are thrown.
bool DataBase::getDatabaseNames(std::vector<std::string>& list) {
  list.clear();
  flush();
  if (!connect()) return false;
  list = backend_->databaseNames();
  return true;
}

bool DataBase::databaseExists(const std::string& name) {
  // getDatabaseNames would connect by itself; this test keeps a mere question from opening a
  // connection.
  if (!isConnected()) return false;
  std::vector<std::string> names;
  if (!getDatabaseNames(names)) return false;
  for (const std::string& n : names)
    if (text::equalsIgnoreCase(n, name)) return true;
  return false;
}

// An existing database of that name, compared without case, is left alone. A failed connection or
// a refused statement is recorded instead of thrown, so callers learn of it through the statement
// errors.
void DataBase::createDatabase(const std::string& name) {
  std::vector<std::string> names;
  if (!getDatabaseNames(names)) {
    recordStatementError("CREATE DATABASE " + quoteIdentifier(name), lastConnectError_);
    return;
  }
  for (const std::string& n : names)
    if (text::equalsIgnoreCase(n, name)) return;
  try {
    backend_->createDatabase(name);
  } catch (const DataBaseError& e) {
    recordStatementError("CREATE DATABASE " + quoteIdentifier(name), e.what());
  }
}

bool DataBase::getTableNames(std::vector<std::string>& list) {
  // The result is always true; a failure arrives as an exception.
  list = connectedBackend().tableNames();
  return true;
}

std::int64_t DataBase::getCount(const std::string& sql) {
  auto cursor = openQuery(sql);
  // A query without rows or columns counts as 0.
  if (!cursor->next() || cursor->columnCount() == 0) return 0;
  return cursor->integer(0);
}

std::int64_t DataBase::getRecordCount(const std::string& tableName) {
  std::string table = dialect() == SqlDialect::MySql ? tableName : quoteIdentifier(tableName);
  return getCount("SELECT COUNT(*) FROM " + table);
}

std::int64_t DataBase::getMaxId(const std::string& tableName) {
  std::string table = dialect() == SqlDialect::MySql ? tableName : quoteIdentifier(tableName);
  // On an empty table MAX still yields one row, which holds NULL, so getCount reads its value
  // rather than taking the no-row path.
  return getCount("SELECT MAX(id) FROM " + table);
}

size_t DataBase::rowCountHint(const std::string& tableName) {
  // Sparse ids would otherwise reserve far more than is read.
  constexpr std::int64_t kMostRows = std::int64_t{1} << 22;
  // The store keeps an id on every snapshot table, also on those whose rows in memory have
  // none; a table without one simply gives no hint.
  const std::vector<FieldDef>* columns = tableColumns(tableName);
  // When the columns are known and have no id, the query is skipped. Unknown columns are tried
  // anyway, and an error below becomes 0.
  if (columns && !findColumn(columns, "id")) return 0;
  try {
    // The highest id stands in for the row count. An id of 5000 gives 5000, while ids in the tens
    // of millions are held at 4194304, which is 1 shifted by 22.
    return static_cast<size_t>(std::clamp<std::int64_t>(getMaxId(tableName), 0, kMostRows));
  } catch (const DataBaseError&) {
    return 0;
  }
}

std::int64_t DataBase::execute(const std::string& sql, const std::vector<SqlValue>& params) {
  return connectedBackend().execute(sql, params);
}

std::unique_ptr<RowCursor> DataBase::openQuery(const std::string& sql,
                                               const std::vector<SqlValue>& params) {
  return connectedBackend().query(sql, params, false);
}

// Shares execCmd's error handling: a failed statement is recorded, not thrown. Use execute when
// the caller must know.
void DataBase::execSql(const std::string& sql) { execCmd(SqlCommand{sql, {}}); }

void DataBase::execCmd(const SqlCommand& command) {
  // Rows waiting to be written are not part of the swallowed statement: their errors
  // reach the caller.
  flush();
  try {
    // The connection is also made inside the try, so a failed connect is recorded against this
    // statement as well.
    connectedBackend().execute(command.sql, command.params);
  } catch (const DataBaseError& e) {
    recordStatementError(command.sql, e.what());
  }
}

void DataBase::recordStatementError(const std::string& sql, const std::string& message) {
  // The counter goes on while the list drops its oldest entry: after 60 errors the count is 60 and
  // the list holds the last 50.
  ++statementErrorCount_;
  statementErrors_.push_back({sql, message});
  if (statementErrors_.size() > kKeptStatementErrors) statementErrors_.pop_front();
}

// Fills dataSet from a table and returns true only when the whole table was asked for, with
// neither filter nor limit. whereSql, fieldNames and orderBySql go into the statement as SQL text,
// so callers must have quoted the values in them.
bool DataBase::loadDataSet(MemTable& dataSet, const std::string& tableName,
                           const std::string& whereSql, const std::string& fieldNames,
                           const std::string& orderBySql, int limit) {
  std::string sql = "SELECT " + fieldNames + " FROM " +
                    (dialect() == SqlDialect::MySql ? tableName : quoteIdentifier(tableName));
  if (!whereSql.empty()) {
    // Columns never written are NULL in the store but ""/0 in memory; the filter must see
    // the same values in both places.
    const std::vector<FieldDef>* columns = tableColumns(tableName);
    // For a table without registered columns, the fields of the receiving set serve as the
    // description. If there are none either, the filter is used unchanged.
    if (!columns && dataSet.fieldCount() > 0) columns = &dataSet.fieldDefs();
    if (columns) {
      DbBackend& store = connectedBackend();
      sql += " WHERE " + coalesceNullColumns(whereSql, *columns, dialect(), [&](const std::string& column) {
               return store.columnCollation(tableName, column);
             });
    } else {
      sql += " WHERE " + whereSql;
    }
  }
  if (!orderBySql.empty()) sql += " ORDER BY " + orderBySql;
  if (limit > 0) sql += " LIMIT " + std::to_string(limit);

  // The hint runs a query of its own and is fetched before the main cursor opens. With a filter or
  // limit the highest id says little about the rows to come, so nothing is reserved.
  const size_t expectedRows = whereSql.empty() && limit <= 0 ? rowCountHint(tableName) : 0;
  auto cursor = connectedBackend().query(sql, {}, !whereSql.empty());

  // An active set keeps its fields and only loses its rows. An inactive one with no fields takes
  // them from the result's columns, and a repeated column name is added once.
  if (dataSet.active()) {
    dataSet.emptyDataSet();
  } else {
    if (dataSet.fieldCount() == 0)
      for (int c = 0; c < cursor->columnCount(); ++c)
        if (!dataSet.hasField(cursor->columnName(c))) dataSet.addField(cursor->columnDef(c));
    dataSet.createDataSet();
  }
  if (expectedRows > 0) dataSet.reserve(expectedRows);

  const std::vector<ColumnCopy> copies = columnCopies(dataSet, *cursor);

  // Rows go straight into the columns, without the pending row.
  dataSet.disableControls();
  try {
    while (cursor->next()) {
      dataSet.beginRow();
      cursor->putRow(dataSet, copies);
      dataSet.endRow();
    }
  } catch (...) {
    // An error in putRow leaves a row open, which is closed before the controls come back on. The
    // rows read until then stay in the set, so a caller that catches the error must not take it
    // for complete.
    dataSet.endRow();
    dataSet.enableControls();
    throw;
  }
  dataSet.enableControls();
  dataSet.first();
  return whereSql.empty() && limit <= 0;
}

void DataBase::setTableColumns(const std::string& tableName, std::vector<FieldDef> columns) {
  // The order matters: the buffered rows were laid out for the old columns, so they are written
  // before the insert statement is forgotten and the columns are replaced.
  flush();
  if (backend_) backend_->forgetInsertStatement(tableName);
  tableColumns_[tableName] = std::move(columns);
  // Layouts point into the column list that was just replaced, so all of them are dropped and
  // built again on demand.
  layouts_.clear();
}

// Returns null for a table that was never described. The pointer leads into the map, so
// setTableColumns for that table changes what it shows.
const std::vector<FieldDef>* DataBase::tableColumns(std::string_view tableName) const {
  auto it = tableColumns_.find(tableName);
  return it == tableColumns_.end() ? nullptr : &it->second;
}

// The repository's records post through here. Updates run at once; inserts are buffered when
// batching is on, the columns are known and each set field has a column. The rest become single
// statements.
void DataBase::save(ActiveRecord& record) {
  switch (record.state()) {
    case ActiveRecordFieldState::None:
      throw DataBaseError("ActiveRecord \"" + record.tableName() + "\" in fsNone mode");
    case ActiveRecordFieldState::Edit:
      // The id selects the row to update, so an edit without one is refused before any SQL is
      // built.
      if (!record.idField().hasValue())
        throw DataBaseError("ActiveRecord \"" + record.tableName() +
                            "\" in fsEdit mode has no ID value");
      saveUpdate(record);
      return;
    case ActiveRecordFieldState::Insert: break;
  }

  if (batchWrites_) {
    if (const RecordLayout* layout = layoutOf(record)) {
      if (fillRow(record, *layout)) {
        // This path connects and selects by hand because connectedBackend would flush, which would
        // empty the buffer at every row and undo the batching.
        if (!connect())
          throw DataBaseError("Cannot connect to the database server: " + lastConnectError_);
        backend_->selectDatabase(config_.dataBaseName);
        backend_->bufferInsert(layout->target, rowValues_);
        return;
      }
    }
  }
  const std::vector<FieldDef>* columns = tableColumns(record.tableName());
  // A column the table does not know: one statement, so the store reports it as it would.
  saveSingleInsert(record, columns);
}

int DataBase::insertTarget(const std::string& tableName, const std::vector<FieldDef>& columns) {
  const int target = backend().insertTarget(tableName, columns);
  // Targets are small numbers that index the widths. For target 3 the list grows to 4 entries, and
  // insertRows later looks up how many values a row has.
  if (targetWidths_.size() <= static_cast<size_t>(target)) targetWidths_.resize(static_cast<size_t>(target) + 1);
  targetWidths_[static_cast<size_t>(target)] = columns.size();
  return target;
}

// values must hold rowCount times the target's column count entries, and target must come from
// insertTarget; at throws for a number beyond the known ones. Rows buffered by save are not
// flushed here.
void DataBase::insertRows(int target, const RowValue* values, size_t rowCount) {
  if (rowCount == 0) return;
  if (!connect()) throw DataBaseError("Cannot connect to the database server: " + lastConnectError_);
  backend_->selectDatabase(config_.dataBaseName);
  backend_->insertRows(target, values, targetWidths_.at(static_cast<size_t>(target)), rowCount);
}

DataBase::RecordLayout* DataBase::layoutOf(const ActiveRecord& record) {
  // Layouts are dropped whenever a table's columns or the backend change, so one found
  // here is current; a record's fields only ever grow at the end.
  auto it = layouts_.find(record.serial());
  // The first row of a record pays for registering the insert target. Later rows find the layout
  // by the record's serial, and a null result sends save to the single insert.
  if (it == layouts_.end()) {
    const std::vector<FieldDef>* columns = tableColumns(record.tableName());
    if (!columns || columns->empty()) return nullptr;
    it = layouts_.emplace(record.serial(), RecordLayout{columns, {}, insertTarget(record.tableName(), *columns)}).first;
  }
  RecordLayout& layout = it->second;
  const auto& fields = record.fields();
  // Only fields added since the last row are looked up, so the loop usually does nothing. A field
  // that matches the third column gets position 2, one without a column gets -1.
  while (layout.positions.size() < fields.size()) {
    const FieldDef* column = findColumn(layout.columns, fields[layout.positions.size()].fieldName());
    layout.positions.push_back(column ? static_cast<int>(column - layout.columns->data()) : -1);
  }
  return &layout;
}

// Fills the shared rowValues_ in column order. Texts are views into the record's fields, so the
// row has to be consumed before the record changes; save hands it to the backend right away.
bool DataBase::fillRow(const ActiveRecord& record, const RecordLayout& layout) {
  const std::vector<FieldDef>& columns = *layout.columns;
  rowValues_.assign(columns.size(), RowValue{});
  const int* positions = layout.positions.data();
  for (const ActiveRecordField& f : record.fields()) {
    // The pointer moves on before the value test, because positions has one entry for every field,
    // set or not.
    const int position = *positions++;
    if (!f.hasValue()) continue;
    // Only a field that has a value and no column makes the row unfit for the buffer; an unset
    // unknown field does no harm.
    if (position < 0) return false;
    RowValue& v = rowValues_[static_cast<size_t>(position)];
    switch (f.dataType()) {
      case FieldDataType::Text:
        v.kind = SqlValue::Kind::Text;
        v.text = textForColumn(f.asString(), columns[static_cast<size_t>(position)]);
        break;
      case FieldDataType::Boolean:
        v.kind = SqlValue::Kind::Text;
        v.text = booleanText(f.asBoolean());
        break;
      case FieldDataType::Integer:
        v.kind = SqlValue::Kind::Integer;
        v.integer = f.asInteger();
        break;
      case FieldDataType::Float:
        v.kind = SqlValue::Kind::Float;
        v.real = f.asFloat();
        break;
      case FieldDataType::None: break;
    }
  }
  return true;
}

// The MySQL "SET" list: `name` = value, one field a line, texts as bound parameters.
static std::string mySqlSetList(const ActiveRecord& record,
                                const std::vector<FieldDef>* columns,
                                std::vector<SqlValue>& params) {
  std::string list;
  for (const ActiveRecordField& f : record.fields()) {
    if (!f.hasValue()) continue;
    list += "`" + f.fieldName() + "` = ";
    switch (f.dataType()) {
      case FieldDataType::Text:
        list += "?";
        params.push_back(fieldValue(f, findColumn(columns, f.fieldName())));
        break;
      case FieldDataType::Boolean: list += f.asBoolean() ? "\"1\"" : "\"0\""; break;
      case FieldDataType::Integer: list += std::to_string(f.asInteger()); break;
      case FieldDataType::Float: list += formatSqlFloat(f.asFloat()); break;
      case FieldDataType::None: list += "NULL"; break;
    }
    list += ",\r\n";
  }
  // Each entry ends with a comma and a line break. trimRight takes the break and the test below
  // the comma, and an empty list passes through unchanged.
  list = std::string(text::trimRight(list));
  if (!list.empty() && list.back() == ',') list.pop_back();
  return list;
}

// Writes just the fields that have a value, so the other columns keep what is stored. As edit
// keeps the id's value, it appears in the SET list as well as in the WHERE clause.
void DataBase::saveUpdate(ActiveRecord& record) {
  const std::vector<FieldDef>* columns = tableColumns(record.tableName());
  std::vector<SqlValue> params;
  std::string sql;
  if (dialect() == SqlDialect::MySql) {
    sql = "UPDATE " + record.tableName() + " SET " + mySqlSetList(record, columns, params);
  } else {
    sql = "UPDATE " + quoteIdentifier(record.tableName()) + " SET ";
    bool first = true;
    for (const ActiveRecordField& f : record.fields()) {
      // Unset fields are skipped before the separator is handled, so no comma is written for them.
      if (!f.hasValue()) continue;
      if (!first) sql += ", ";
      first = false;
      sql += quoteIdentifier(f.fieldName()) + " = ?";
      params.push_back(fieldValue(f, findColumn(columns, f.fieldName())));
    }
  }
  sql += "\r\nWHERE id = " + std::to_string(record.idField().asInteger()) + "\r\n\r\n";
  try {
    connectedBackend().execute(sql, params);
  } catch (const DataBaseError& e) {
    // An update that runs into a unique key is dropped quietly and the stored row stays as it was;
    // other errors reach the caller.
    if (!e.isDuplicateKey()) throw;
  }
}

// Columns without a value are left out of the statement and get the store's default. columns may
// be null, in which case texts are bound uncut.
void DataBase::saveSingleInsert(ActiveRecord& record, const std::vector<FieldDef>* columns) {
  std::vector<SqlValue> params;
  std::string sql;
  if (dialect() == SqlDialect::MySql) {
    sql = "INSERT INTO " + record.tableName() + " SET " + mySqlSetList(record, columns, params) +
          "\r\n\r\n";
  } else {
    std::string names;
    std::string marks;
    for (const ActiveRecordField& f : record.fields()) {
      if (!f.hasValue()) continue;
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quoteIdentifier(f.fieldName());
      marks += "?";
      params.push_back(fieldValue(f, findColumn(columns, f.fieldName())));
    }
    sql = "INSERT INTO " + quoteIdentifier(record.tableName()) + " (" + names + ") VALUES (" +
          marks + ")";
  }
  try {
    connectedBackend().execute(sql, params);
  } catch (const DataBaseError& e) {
    // A row whose key is already stored is skipped without an error, so the first one wins. Other
    // errors are passed on.
    if (!e.isDuplicateKey()) throw;
  }
}

std::string DataBase::quoteIdentifier(std::string_view name) const {
  const char q = dialect() == SqlDialect::MySql ? '`' : '"';
  std::string out(1, q);
  for (char c : name) {
    // A quote character within the name is doubled, so in SQLite's form the name a"b becomes
    // "a""b".
    if (c == q) out += q;
    out += c;
  }
  out += q;
  return out;
}

std::string DataBase::quoteString(std::string_view value) {
  // The text it's becomes 'it''s'.
  return "'" + text::replaceAll(value, "'", "''") + "'";
}

// Writes the bytes as a hex literal, so no character in them needs escaping: the text Az becomes
// 417A.
std::string DataBase::exactTextLiteral(std::string_view bytes) const {
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Reading the bytes as unsigned keeps the index from 0 to 15; with a signed char, a byte above
  // 127 would shift to a negative number.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  if (dialect() == SqlDialect::MySql) return "CONVERT(X'" + hex + "' USING utf8mb4)";
  return "CAST(X'" + hex + "' AS TEXT)";
}

// The result starts with AND, so it can only follow an existing condition. valueSql is inserted as
// it is and must already be a literal or an expression.
std::string DataBase::andBinaryEquals(std::string_view column, const std::string& valueSql) const {
  if (dialect() == SqlDialect::MySql) return " AND BINARY " + std::string(column) + " = BINARY " + valueSql;
  return " AND " + std::string(column) + " = " + valueSql + " COLLATE BINARY";
}

// Only builds the statement; the caller runs it. The names are quoted in the SQLite form and
// inserted unchanged in the MySQL form.
std::string DataBase::renameTableSql(const std::string& table, const std::string& to) const {
  if (dialect() == SqlDialect::MySql) return "RENAME TABLE " + table + " TO " + to;
  return "ALTER TABLE " + quoteIdentifier(table) + " RENAME TO " + quoteIdentifier(to);
}

std::string DataBase::idCounterResetSql(const std::string& table) const {
  // A new counter stands after the largest id; SQLite's rowid always does.
  if (dialect() == SqlDialect::MySql) return "ALTER TABLE " + table + " AUTO_INCREMENT = 1";
  // An empty text tells the caller that there is no statement to run.
  return {};
}

}  // namespace qm::db
