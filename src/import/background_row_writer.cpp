/*
 * Copies rows that active records post for insertion into batches, which writer threads store over
 * connections of their own while the posting thread goes on. attach() redirects a record's onPost
 * to post(); full batches go through handOver() and enqueue() to work(). The open batch belongs to
 * the posting thread; the queue, the spare batches, closing_ and failure_ are guarded by mutex_.
 * Call finish() before destruction, since the destructor drops rows not yet taken. A writer's
 * failure is rethrown on the posting thread by a later call.
 */
#include "import/background_row_writer.h"

#include <algorithm>
#include <cstring>

#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "store/code_data_to_sql.h"

namespace qm::import {

namespace {

// Rows per hand-over: large enough that the lock is rare, small enough to keep memory low.
constexpr size_t kRowsPerBatch = 4096;

// A bulk writer's page cache: the default of 2 MB makes every index insert of a large
// snapshot a cache miss. 64 MB keeps memory well bounded.
constexpr int kWriterPageCacheMiB = 64;

}  // namespace

// A one-character text (a name case, an object type) is pointed at where it lasts, which
// lets the store keep it bound; any other is copied into the batch.
std::string_view BackgroundRowWriter::capturedText(TextArena& texts, std::string_view text) {
  // Only a byte below 128 qualifies; a longer or empty text goes through the arena.
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 128) return db::lastingText(text[0]);
  return texts.store(text);
}

// A source that cannot be written in parallel gets one writer whatever was asked for. At least one
// queued batch must be allowed, or enqueue() would wait forever with its first rows.
BackgroundRowWriter::BackgroundRowWriter(db::DataBase& source, int writers, size_t queuedBatches)
    : source_(source),
      writerCount_(source.writesInParallel() ? std::max(1, writers) : 1),
      queuedBatches_(std::max<size_t>(1, queuedBatches)) {}

BackgroundRowWriter::~BackgroundRowWriter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    // Drops the batches no writer has taken. With the queue empty and closing_ set, each writer
    // finishes the batch in hand, flushes and ends.
    queue_.clear();
    queuedRowBatches_ = 0;
  }
  ready_.notify_all();
  space_.notify_all();
  writers_.clear();
}

BackgroundRowWriter::Attachment& BackgroundRowWriter::Attachment::operator=(Attachment&& other) noexcept {
  if (this != &other) {
    // Gives the records held so far their handlers back before taking over the others. The other
    // side is emptied, so it no longer restores anything.
    release();
    records_ = std::move(other.records_);
    other.records_.clear();
  }
  return *this;
}

// Puts the original handlers back. The records must still exist at this point.
void BackgroundRowWriter::Attachment::release() {
  for (auto& [record, handler] : records_) record->onPost = std::move(handler);
  records_.clear();
}

void BackgroundRowWriter::attachTo(db::ActiveRecord& record, Attachment& attachment) {
  auto index = static_cast<std::uint32_t>(sources_.size());
  // The handler is copied here before the next line moves it away: this copy is for release(), the
  // moved one for posts that are not inserts. The new handler holds this, so the writer must
  // outlive the posts made through it.
  attachment.records_.emplace_back(&record, record.onPost);
  sources_.push_back({std::move(record.onPost), record.tableName(), {}, -1, {}, {}, 0});
  record.onPost = [this, index](db::ActiveRecord& r) { post(index, r); };
}

BackgroundRowWriter::Attachment BackgroundRowWriter::attach(db::ActiveRecord& record) {
  Attachment attachment;
  attachTo(record, attachment);
  return attachment;
}

BackgroundRowWriter::Attachment BackgroundRowWriter::attach(db::ActiveRecordRepository& repository) {
  Attachment attachment;
  // Tables without a record in the repository are skipped.
  for (auto name : db::kActiveRecordTables)
    if (auto* record = repository.findRecord(name)) attachTo(*record, attachment);
  return attachment;
}

void BackgroundRowWriter::run(const std::string& sql, bool mustSucceed) {
  rethrowFailure();
  // With several writers, a statement that must succeed waits for all earlier rows and then runs
  // on the source's connection, so its error reaches the caller directly.
  if (mustSucceed && writerCount_ > 1) {
    drain();
    source_.execute(sql);
    return;
  }
  // Closes the open batch first, so the statement is queued behind the rows posted before it.
  handOver();
  auto statement = std::make_unique<Batch>();
  statement->sql = sql;
  statement->mustSucceed = mustSucceed;
  enqueue(std::move(statement));
}

void BackgroundRowWriter::post(std::uint32_t source, db::ActiveRecord& record) {
  rethrowFailure();
  if (record.state() != db::ActiveRecordFieldState::Insert) {
    // An update or delete may concern a row still waiting in a batch, so everything is stored
    // before the record's own handler runs.
    drain();
    if (sources_[source].ownHandler) sources_[source].ownHandler(record);
    return;
  }
  capture(source, record);
  if (open_->rowCount >= kRowsPerBatch) handOver();
}

// Copies a text into memory that stays in place until clear(), so the returned view stays valid
// while more texts arrive. Blocks are filled one after the other and a text is not split between
// two; one larger than a block gets an allocation of its own. An empty text gives a view with a
// null pointer.
std::string_view BackgroundRowWriter::TextArena::store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kBlockSize) {
    char* at = large_.emplace_back(std::make_unique<char[]>(text.size())).get();
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }
  if (blocks_.empty()) blocks_.push_back(std::make_unique<char[]>(kBlockSize));
  if (used_ + text.size() > kBlockSize) {
    // After clear() the following blocks may still be there from the last use; a new one is
    // allocated only when none is left.
    if (++current_ == blocks_.size()) blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    used_ = 0;
  }
  char* at = blocks_[current_].get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

void BackgroundRowWriter::TextArena::clear() {
  // Keeps the blocks for the next batch and frees only the oversized texts. Views handed out
  // before are invalid from here on.
  current_ = 0;
  used_ = 0;
  large_.clear();
}

// Gives the index of the table in tables_, or -2 when its columns are not known. Sources with the
// same table name and columns share an index, so their rows are inserted together. Entries are
// only appended, which keeps the indexes held by sources, batches and writers valid.
int BackgroundRowWriter::tableOf(const std::string& name) {
  const std::vector<FieldDef>* columns = source_.tableColumns(name);
  if (!columns || columns->empty()) return -2;
  for (size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i]->name == name && tables_[i]->columns.size() == columns->size() &&
        std::equal(columns->begin(), columns->end(), tables_[i]->columns.begin(),
                   [](const FieldDef& a, const FieldDef& b) {
                     return a.name == b.name && a.type == b.type && a.size == b.size;
                   }))
      return static_cast<int>(i);
  tables_.push_back(std::make_shared<const Table>(Table{name, *columns}));
  return static_cast<int>(tables_.size() - 1);
}

void BackgroundRowWriter::capture(std::uint32_t source, const db::ActiveRecord& record) {
  if (!open_) {
    {
      // Only the spare list is shared with the writers. A batch taken from it keeps its buffers,
      // which saves allocating them again.
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        open_ = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!open_) open_ = std::make_unique<Batch>();
  }
  Source& s = sources_[source];
  // -1 means not looked up yet, while -2 stays and is not asked again. Without known columns, or
  // when a value has no column, the row is captured field by field instead.
  if (s.table == -1) s.table = tableOf(s.tableName);
  if (s.table < 0 || !captureValues(s, record)) captureFields(source, record);
  ++open_->rowCount;
}

bool BackgroundRowWriter::captureValues(Source& s, const db::ActiveRecord& record) {
  const std::vector<FieldDef>& columns = tables_[static_cast<size_t>(s.table)]->columns;
  const size_t fieldCount = record.fields().size();
  // The mapping is built on the first row and again when the record has gained fields. fieldOf
  // gives the field for each column, -1 for none; of two fields with the same name the first one
  // counts.
  if (s.mappedFields < fieldCount) {
    s.fieldOf.assign(columns.size(), -1);
    s.unmapped.clear();
    for (size_t f = 0; f < fieldCount; ++f) {
      const std::string& name = record.field(f).fieldName();
      auto column = std::find_if(columns.begin(), columns.end(), [&](const FieldDef& c) { return c.name == name; });
      if (column == columns.end())
        s.unmapped.push_back(f);
      else if (s.fieldOf[static_cast<size_t>(column - columns.begin())] < 0)
        s.fieldOf[static_cast<size_t>(column - columns.begin())] = static_cast<int>(f);
    }
    s.mappedFields = fieldCount;
  }
  // Checked before the batch is touched, so a row that is refused leaves nothing half written
  // behind.
  for (size_t f : s.unmapped)
    if (record.field(f).hasValue()) return false;
  Batch& b = *open_;
  if (b.tableRows.size() <= static_cast<size_t>(s.table)) b.tableRows.resize(static_cast<size_t>(s.table) + 1);
  TableRows& rows = b.tableRows[static_cast<size_t>(s.table)];
  // The row's values in place, each written once, in column order.
  const size_t width = columns.size();
  // Rows lie end to end in one array: with 5 columns and 2 rows present, first is 10 and this row
  // takes values 10 to 14. The pointer taken below holds until the next resize. Columns without a
  // value keep the state a new RowValue has.
  const size_t first = rows.values.size();
  rows.values.resize(first + width);
  db::RowValue* values = rows.values.data() + first;
  const int* fieldOf = s.fieldOf.data();
  for (size_t c = 0; c < width; ++c) {
    const int f = fieldOf[c];
    if (f < 0) continue;
    const db::ActiveRecordField& field = record.field(static_cast<size_t>(f));
    if (!field.hasValue()) continue;
    db::RowValue& v = values[c];
    switch (field.dataType()) {
      case db::FieldDataType::Text:
        v.kind = db::SqlValue::Kind::Text;
        v.text = capturedText(b.texts, db::textForColumn(field.asString(), columns[c]));
        break;
      case db::FieldDataType::Boolean:
        v.kind = db::SqlValue::Kind::Text;
        v.text = db::booleanText(field.asBoolean());
        break;
      case db::FieldDataType::Integer:
        v.kind = db::SqlValue::Kind::Integer;
        v.integer = field.asInteger();
        break;
      case db::FieldDataType::Float:
        v.kind = db::SqlValue::Kind::Float;
        v.real = field.asFloat();
        break;
      case db::FieldDataType::None: break;
    }
  }
  ++rows.rowCount;
  return true;
}

void BackgroundRowWriter::captureFields(std::uint32_t source, const db::ActiveRecord& record) {
  Source& s = sources_[source];
  const auto& fields = record.fields();
  // A longer list replaces the old one instead of extending it, because batches already handed
  // over share the old list with the writers.
  if (!s.fieldNames || s.fieldNames->size() < fields.size()) {
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(fields.size());
    for (const auto& f : fields) names->push_back(f.fieldName());
    s.fieldNames = std::move(names);
  }
  Batch& b = *open_;
  // The row notes its range in the batch's values, end excluded: with 7 values present and 3
  // fields set, it covers 7 up to 10. Fields without a value take no entry, so each value carries
  // its field's position.
  Row row{source, static_cast<std::uint32_t>(b.values.size()), 0};
  std::uint16_t position = 0;
  for (const auto& f : fields) {
    if (f.hasValue()) {
      Value v;
      v.position = position;
      v.type = f.dataType();
      v.textSize = 0;
      v.text = nullptr;
      switch (f.dataType()) {
        case db::FieldDataType::Text: {
          std::string_view text = b.texts.store(f.asString());
          v.text = text.data();
          v.textSize = static_cast<std::uint32_t>(text.size());
          break;
        }
        case db::FieldDataType::Boolean:
          v.integer = f.asBoolean() ? 1 : 0;
          break;
        case db::FieldDataType::Integer:
          v.integer = f.asInteger();
          break;
        case db::FieldDataType::Float:
          v.real = f.asFloat();
          break;
        case db::FieldDataType::None:
          break;
      }
      b.values.push_back(v);
    }
    ++position;
  }
  row.valueEnd = static_cast<std::uint32_t>(b.values.size());
  b.rows.push_back(row);
}

void BackgroundRowWriter::handOver() {
  if (!open_ || open_->rowCount == 0) return;
  // The batch gets its own list of the tables known now, so a writer can read it without a lock
  // while the posting thread adds more.
  open_->tables = tables_;
  // The names are needed only for rows captured by field. There is one entry per source, so that a
  // row's source number indexes both lists; a source with no such row yet has a null entry for its
  // field names.
  if (!open_->rows.empty()) {
    open_->fieldNames.reserve(sources_.size());
    for (const auto& s : sources_) {
      open_->fieldNames.push_back(s.fieldNames);
      open_->tableNames.push_back(s.tableName);
    }
  }
  enqueue(std::move(open_));
}

void BackgroundRowWriter::enqueue(std::unique_ptr<Batch> batch) {
  // Writers start with the first batch, and again with the first one after a drain().
  if (writers_.empty()) startWriters();
  {
    std::unique_lock lock(mutex_);
    // Statements take no memory to speak of, so only batches of rows count.
    bool isRows = batch->sql.empty();
    // Holds the posting thread back while the queue is full: with a limit of 2, a third batch of
    // rows waits until a writer takes one. A failure ends the wait too, as no writer would make
    // room any more; the batch is then dropped and the error thrown below.
    space_.wait(lock, [&] {
      return failure_ || !isRows || queuedRowBatches_ < queuedBatches_;
    });
    if (!failure_) {
      queuedRowBatches_ += isRows ? 1 : 0;
      queue_.push_back(std::move(batch));
    }
  }
  ready_.notify_one();
  rethrowFailure();
}

void BackgroundRowWriter::startWriters() {
  {
    std::lock_guard lock(mutex_);
    // A drain() before this left it set, and new writers would leave as soon as they found the
    // queue empty.
    closing_ = false;
  }
  // A writer that fails, in opening its connection as well, holds every other one up.
  auto onEnd = [this](std::exception_ptr error) {
    if (!error) return;
    {
      std::lock_guard lock(mutex_);
      // Keeps the first error. failed_ repeats it as an atomic flag, so that the check made for
      // every posted row needs no lock.
      if (!failure_) failure_ = error;
      failed_.store(true, std::memory_order_release);
    }
    space_.notify_all();
    ready_.notify_all();
  };
  for (int w = 0; w < writerCount_; ++w)
    writers_.emplace_back(source_, [this](db::DataBase& connection, const db::AsideStop&) { work(connection); },
                          nullptr, onEnd);
}

// Hands over the open batch, lets the writers empty the queue and waits until they have ended.
// Their connections go with them, and the next batch starts new ones.
void BackgroundRowWriter::drain() {
  handOver();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  // No writers means nothing was queued since the last drain().
  if (writers_.empty()) {
    rethrowFailure();
    return;
  }
  // Their errors went to failure_ as they ended.
  for (auto& writer : writers_) writer.wait();
  writers_.clear();
  rethrowFailure();
  // Statements from run() may have changed the schema on a writer's connection, which the source's
  // connection has to learn about.
  source_.noticeSchemaChanges();
}

void BackgroundRowWriter::finish() { drain(); }

// The failure is not cleared, so each later call throws it again.
void BackgroundRowWriter::rethrowFailure() {
  if (!failed_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

// The body of one writer thread: takes batches until the queue is empty and closing_ is set, then
// flushes. After a failure of any writer it returns at once and leaves the queue as it is.
void BackgroundRowWriter::work(db::DataBase& connection) {
  store::CodeDataToSql::registerTableColumns(connection);
  connection.setPageCacheSize(kWriterPageCacheMiB);
  // The connection's insert handle per table index.
  std::vector<int> targets;
  // One record per source, mirroring its fields position by position.
  std::vector<std::unique_ptr<db::ActiveRecord>> records;
  std::vector<std::vector<db::ActiveRecordField*>> fieldsOf;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return closing_ || !queue_.empty() || failure_; });
      if (failure_) return;
      // Only closing_ can have ended the wait here, so queued batches are still written before the
      // writer leaves.
      if (queue_.empty()) break;
      batch = std::move(queue_.front());
      queue_.pop_front();
      if (batch->sql.empty()) --queuedRowBatches_;
    }
    space_.notify_one();
    if (!batch->sql.empty()) {
      if (batch->mustSucceed)
        connection.execute(batch->sql);
      else
        connection.execSql(batch->sql);
      continue;
    }
    // Rows go in table by table, then those captured by field, so the order in which different
    // tables were posted is not kept within a batch.
    for (size_t t = 0; t < batch->tableRows.size(); ++t) {
      TableRows& rows = batch->tableRows[t];
      if (rows.rowCount == 0) continue;
      if (targets.size() <= t) targets.resize(t + 1, -1);
      // Handles belong to this connection and are asked for once per table; -1 marks a table it
      // has not met yet.
      if (targets[t] < 0) targets[t] = connection.insertTarget(batch->tables[t]->name, batch->tables[t]->columns);
      connection.insertRows(targets[t], rows.values.data(), rows.rowCount);
      rows.values.clear();
      rows.rowCount = 0;
    }
    for (const Row& row : batch->rows) {
      if (row.source >= records.size()) {
        records.resize(row.source + 1);
        fieldsOf.resize(row.source + 1);
      }
      auto& record = records[row.source];
      if (!record) {
        db::DataBase* target = &connection;
        record = std::make_unique<db::ActiveRecord>(batch->tableNames[row.source],
                                                    [target](db::ActiveRecord& r) { target->save(r); });
        // The id field takes position 0 and the loop below continues with names[1], which relies
        // on the captured record listing its id field first.
        fieldsOf[row.source].push_back(&record->idField());
      }
      auto& fields = fieldsOf[row.source];
      const auto& names = *batch->fieldNames[row.source];
      while (fields.size() < names.size()) fields.push_back(&record->fieldByName(names[fields.size()]));
      record->append();
      for (std::uint32_t i = row.valueBegin; i < row.valueEnd; ++i) {
        const Value& v = batch->values[i];
        db::ActiveRecordField& field = *fields[v.position];
        switch (v.type) {
          case db::FieldDataType::Text:
            // An empty text arrives with a null pointer, so "" takes its place.
            field.setAsString(std::string_view(v.text ? v.text : "", v.textSize));
            break;
          case db::FieldDataType::Boolean:
            field.setAsBoolean(v.integer != 0);
            break;
          case db::FieldDataType::Integer:
            field.setAsInteger(v.integer);
            break;
          case db::FieldDataType::Float:
            field.setAsFloat(v.real);
            break;
          case db::FieldDataType::None:
            break;
        }
      }
      record->post();
    }
    // Emptied for reuse by capture(). The tableRows entries stay, with their values cleared above,
    // so their memory serves the next rows.
    batch->rowCount = 0;
    batch->tables.clear();
    batch->texts.clear();
    batch->rows.clear();
    batch->values.clear();
    batch->fieldNames.clear();
    batch->tableNames.clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }
  // Reached only on a regular end; the return after a failure skips it.
  connection.flush();
}

}  // namespace qm::import
