#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qm {

// Column types of an in-memory table. The letters are those of the snapshot schema's column
// lists, so a loader can map "A", "I", "S", "B", "F", "M" (or SQL types) straight onto them.
enum class FieldType : char {
  AutoInc = 'A',  // integer key; rows posted without a value get max + 1
  Integer = 'I',  // signed integer, SQL int(11)
  String = 'S',   // text of at most `size` characters (UTF-8), SQL varchar(size)
  Boolean = 'B',  // SQL char(1) holding "1" or "0"
  Float = 'F',    // SQL float(11,2): values are rounded to 2 decimals when written
  Memo = 'M',     // unbounded text, SQL longtext
};

// The type letter ('A', 'I', ...) and back; an unknown letter throws MemTableError.
char fieldTypeLetter(FieldType type);
FieldType fieldTypeFromLetter(char letter);

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Integer;
  int size = 0;  // characters, for String only
};

// Every failure of the table (unknown field, bad conversion, wrong state) throws this.
class MemTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A filter text that does not compile. what() is "Filter error at position N: problem".
class FilterError : public MemTableError {
 public:
  FilterError(size_t position, const std::string& problem);
  size_t position() const { return position_; }  // 1-based character position
  const std::string& problem() const { return problem_; }

 private:
  size_t position_;
  std::string problem_;
};

// Stable address of a stored row; never reused until the table is emptied.
using RowId = std::uint32_t;
inline constexpr RowId kNoRow = 0xFFFFFFFFu;

// The position of one row. Survives sorting, filtering, appends and deletes of other rows;
// a bookmark to a deleted row (or one taken before emptyDataSet) is simply not found.
struct Bookmark {
  RowId row = kNoRow;
  std::uint32_t generation = 0;
  bool isValid() const { return row != kNoRow; }
  bool operator==(const Bookmark&) const = default;
};

// A typed value for key lookups. Converted to the field's type when compared.
class Value {
 public:
  enum class Kind { Integer, Float, Boolean, Text };
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Value(T v) : kind_(Kind::Integer), int_(static_cast<std::int64_t>(v)) {}
  Value(double v) : kind_(Kind::Float), float_(v) {}
  Value(bool v) : kind_(Kind::Boolean), int_(v ? 1 : 0) {}
  Value(const char* v) : kind_(Kind::Text), text_(v) {}
  Value(std::string_view v) : kind_(Kind::Text), text_(v) {}
  Value(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}

  Kind kind() const { return kind_; }
  std::int64_t asInteger() const { return int_; }
  double asFloat() const { return kind_ == Kind::Float ? float_ : static_cast<double>(int_); }
  const std::string& asText() const { return text_; }

 private:
  Kind kind_;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
};

enum class TableState { Inactive, Browse, Edit, Insert };

// What a view listener is told, after the change is made. Positions are 0-based positions
// in the current view.
enum class ChangeKind {
  Reset,        // anything may have changed: re-read row count and all rows
  RowChanged,   // the row at `position` changed its values, not its place
  RowInserted,  // a row was inserted at `position`
  RowRemoved,   // the row that was at `position` left the view
  RowMoved,     // an edited row moved from `from` to `position` (positions as after the move)
  Scrolled,     // the current row moved to `position`
};

struct TableChange {
  ChangeKind kind = ChangeKind::Reset;
  int position = -1;
  int from = -1;  // RowMoved only
};

class MemTable;
class FilterExpression;
struct FilterColumn;

// A handle on one field of a table; reads and writes the current row (or the pending row
// while editing). Cheap to copy; valid while the table's structure stays.
class Field {
 public:
  Field() = default;
  Field(MemTable* table, int index) : table_(table), index_(index) {}

  explicit operator bool() const { return table_ != nullptr && index_ >= 0; }
  int index() const { return index_; }
  const FieldDef& def() const;
  const std::string& name() const { return def().name; }
  FieldType type() const { return def().type; }

  std::string asString() const;
  std::int64_t asInteger() const;
  double asFloat() const;
  bool asBoolean() const;
  bool isNull() const;

  void setAsString(std::string_view v) const;
  void setAsInteger(std::int64_t v) const;
  void setAsFloat(double v) const;
  void setAsBoolean(bool v) const;
  void setNull() const;

 private:
  MemTable* table_ = nullptr;
  int index_ = -1;
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // text fields: the value is a prefix
};

// An in-memory table with typed columns, a cursor over a current view (filter and sort),
// bookmarks, named indexes, key lookup and change notification for views.
//
// Storage is columnar: one vector per column (integers as int64, floats as double, Booleans
// as packed bits, texts in one byte arena per column with offset and length per row) and a
// packed null bit per cell. Rows keep their RowId for the life of the data; deleted rows
// are marked, not moved. A cell that was never written reads as "" / 0 / false and compares
// as such in filters.
//
// Typical use:
//   MemTable t("DataSetClass");
//   t.addField("id", FieldType::AutoInc); t.addField("name", FieldType::String, 255);
//   t.createDataSet();
//   t.append(); t.fieldByName("name").setAsString("Shop"); t.post();
//   t.setFilter("name like 'sh%'"); t.setFiltered(true);
//   for (t.first(); !t.eof(); t.next()) use(t.fieldByName("id").asInteger());
//
// Field names are matched ASCII case-insensitively. Text comparisons in filters are ASCII
// case-insensitive by default (setFilterCaseInsensitive(false) makes them exact); sorting
// and key lookups are exact unless asked otherwise (":N" in index fields, LocateOptions).
class MemTable {
 public:
  explicit MemTable(std::string name = {});
  virtual ~MemTable();
  MemTable(const MemTable&) = delete;
  MemTable& operator=(const MemTable&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Structure. Fields can be added and removed only while the table is not active.
  void addField(std::string name, FieldType type, int size = 0);
  void addField(const FieldDef& def) { addField(def.name, def.type, def.size); }
  void setFieldDefs(const std::vector<FieldDef>& defs);
  void clearFields();
  const std::vector<FieldDef>& fieldDefs() const { return defs_; }
  int fieldCount() const { return static_cast<int>(defs_.size()); }
  // -1 when there is no such field.
  int fieldIndex(std::string_view name) const;
  bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
  // Copies the field definitions of another table (the table must not be active).
  void copyStructure(const MemTable& other);

  // Activation. createDataSet allocates empty columns; close drops the rows. Filter text and
  // flag, index definitions and the current index stay across close and createDataSet as
  // long as the fields they name still exist.
  void createDataSet();
  void open() { createDataSet(); }
  void close();
  bool active() const { return state_ != TableState::Inactive; }
  TableState state() const { return state_; }
  // Removes every row; structure, filter and index definitions stay.
  void emptyDataSet();
  // Room for this many rows in every column (an optional hint for bulk loads).
  void reserve(size_t rows);

  // Bulk loading: rows go straight into the columns, without the pending row and its
  // copies. beginRow() adds a row whose cells are all null and leaves the cursor on it; the
  // put calls fill cells of that row, each only on fields of its own kind (putInteger on
  // Integer and AutoInc, putFloat on Float, putBoolean on Boolean, putText on String and
  // Memo), stored as the matching setter would store them; endRow() gives a null
  // auto-increment key its next value, as post() does. The view is rebuilt when next read.
  // Not while a row is being edited.
  void beginRow();
  void putInteger(int field, std::int64_t v);
  void putFloat(int field, double v);
  void putBoolean(int field, bool v);
  void putText(int field, std::string_view v);
  void endRow();
  // Writes one text cell of a stored row as putText stores it, without the pending row: for
  // a column computed from other rows once they are loaded. The view is rebuilt when next
  // read. Not while a row is being edited.
  void putTextAt(RowId row, int field, std::string_view v);

  // Editing. append() posts a pending edit first, then starts a new blank row (auto-increment
  // fields show the value they will get). post() stores the pending row and leaves the
  // cursor on it; cancel() drops it. deleteRecord() removes the current row and moves to
  // the row that took its place (or the new last row).
  void append();
  void edit();
  void post();
  void cancel();
  void deleteRecord();
  bool isEditing() const { return state_ == TableState::Edit || state_ == TableState::Insert; }

  // Field access on the current (or pending) row.
  Field field(int index);
  Field fieldByName(std::string_view name);  // throws for an unknown name
  Field findField(std::string_view name);    // invalid Field for an unknown name

  std::string asString(int field) const;
  std::int64_t asInteger(int field) const;
  double asFloat(int field) const;
  bool asBoolean(int field) const;
  bool isNull(int field) const;
  // Setters need Edit or Insert state. Texts longer than a String field's size are cut to
  // that many characters; setAsString converts to the field's type (throws when it cannot).
  void setAsString(int field, std::string_view v);
  void setAsInteger(int field, std::int64_t v);
  void setAsFloat(int field, double v);
  void setAsBoolean(int field, bool v);
  void setNull(int field);

  // Direct reads of any stored row, for views and bulk readers.
  std::string stringAt(RowId row, int field) const;
  // String and Memo fields only; the text stays valid until that column is written again.
  std::string_view textAt(RowId row, int field) const;
  std::int64_t integerAt(RowId row, int field) const;
  double floatAt(RowId row, int field) const;
  bool booleanAt(RowId row, int field) const;
  bool isNullAt(RowId row, int field) const;
  // Stored rows have ids below rowLimit(); rowExists is false for deleted ones.
  RowId rowLimit() const { return rowCount_; }
  bool rowExists(RowId row) const;

  // Cursor over the current view.
  void first();
  void last();
  void next();
  void prior();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool isEmpty() const { return recordCount() == 0; }
  int recordCount() const;    // rows in the current view
  int totalRowCount() const;  // stored rows, ignoring the filter
  int recNo() const;          // 1-based position in the view, 0 when there is no row
  void setRecNo(int recNo);
  RowId currentRow() const;   // kNoRow when the view is empty
  RowId rowAt(int position) const;  // 0-based view position

  // Bookmarks.
  Bookmark getBookmark() const;
  bool bookmarkValid(const Bookmark& b) const;
  // Moves to the bookmarked row; false (and no move) when it is gone or filtered out.
  bool gotoBookmark(const Bookmark& b);

  // Filter. setFilter compiles the text at once; a malformed text throws FilterError and
  // leaves filter and view as they were. A leading "and" is dropped.
  void setFilter(std::string_view text);
  const std::string& filter() const { return filterText_; }
  void setFiltered(bool on);
  bool filtered() const { return filtered_; }
  void setFilterCaseInsensitive(bool on);
  bool filterCaseInsensitive() const { return filterCaseInsensitive_; }
  // The problem with a filter text, "" when it compiles against this table's fields.
  std::string checkFilter(std::string_view text) const;

  // Sorting. Index field names are "a;b" with optional per-field options after a colon:
  // "D" descending, "N" case-insensitive, "A" ascending ("node_type:D;name"). Setting the
  // index field names clears the index name and the other way round; "" is insertion order.
  void setIndexFieldNames(std::string_view fields);
  const std::string& indexFieldNames() const { return indexFieldNames_; }
  void addIndex(std::string name, std::string_view fields, std::string_view descFields = {},
                bool caseInsensitive = false);
  bool hasIndex(std::string_view name) const;
  void deleteIndex(std::string_view name);
  std::vector<std::string> indexNames() const;
  void setIndexName(std::string_view name);  // throws for an unknown index
  const std::string& indexName() const { return indexName_; }
  // The fields of the current order, "" for insertion order.
  std::string currentIndexFields() const;

  // Key lookup. locate searches the current view for the first row whose fields ("a;b")
  // equal the values, and moves there. findKey does the same on the leading fields of the
  // current index, by binary search.
  bool locate(std::string_view fields, const std::vector<Value>& values,
              const LocateOptions& options = {});
  bool findKey(const std::vector<Value>& values);

  // Change notification. While controls are disabled (nested counts) nothing is sent; the
  // last enableControls sends one Reset when anything happened in between, or one Scrolled
  // when the cursor moved and nothing else happened. Bulk loads belong between the two, so
  // views are told once; a run of more than 64 posts with no read in between is sorted and
  // filtered once, when the view is next read, instead of row by row.
  using Listener = std::function<void(const TableChange&)>;
  int addListener(Listener listener);
  void removeListener(int id);
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disableCount_ > 0; }

  // Copies the values of the other table's current row into this table's pending row, field
  // by field name (fields missing on either side are skipped; auto-increment keys too unless
  // copyKeys).
  void copyFieldsFrom(const MemTable& other, bool copyKeys = true);

  // Bytes held by the storage (capacities of all column vectors, arenas and views).
  size_t memoryUsage() const;

 private:
  struct Column;
  struct PendingCell;
  struct SortKey {
    int field = -1;
    bool descending = false;
    bool caseInsensitive = false;
  };
  struct IndexDef {
    std::string name;
    std::string fields;
    std::string descFields;
    bool caseInsensitive = false;
    std::vector<SortKey> keys;
  };

  friend class Field;

  const FieldDef& defAt(int field) const;
  int requireField(std::string_view name) const;
  void requireActive() const;
  void requireEditing() const;
  void autoPost();
  void storeValue(RowId row, int field);
  Column& bulkColumn(int field, FieldType a, FieldType b);
  Column& textColumn(int field);
  RowId addRow();
  void growRows(RowId rows);
  std::vector<FilterColumn> filterColumns() const;
  bool filterActive() const;
  bool rowPasses(RowId row) const;
  int compareRows(RowId a, RowId b) const;
  int compareCell(RowId row, int field, const Value& v, bool caseInsensitive, bool partial) const;
  void ensureSorted() const;
  void ensureView() const;
  void rebuildView() const;
  void refilter();
  void setCursor(int position);
  void notify(ChangeKind kind, int position, int from = -1);
  std::vector<SortKey> parseIndexFields(std::string_view fields, std::string_view descFields,
                                        bool caseInsensitive) const;
  void applyOrder(std::vector<SortKey> keys);
  void rebindDefinitions();
  std::vector<RowId>::iterator sortedPlace(RowId row);
  int viewPlace(RowId row) const;

  std::string name_;
  int tag_ = 0;
  std::vector<FieldDef> defs_;
  std::vector<std::unique_ptr<Column>> columns_;
  std::vector<PendingCell> pending_;
  std::vector<std::uint64_t> deleted_;  // packed: 1 = deleted
  RowId rowCount_ = 0;                  // stored rows including deleted ones
  RowId rowCapacity_ = 0;               // rows the columns have room for, a multiple of 64
  size_t expectedRows_ = 0;             // the hint of reserve(), for the text arenas
  std::vector<int> autoIncFields_;
  RowId liveCount_ = 0;
  bool bulkRowOpen_ = false;
  std::uint32_t generation_ = 1;
  TableState state_ = TableState::Inactive;

  // The view: live rows in the current order, filtered. Rebuilt lazily after bulk changes.
  mutable std::vector<RowId> view_;
  mutable bool viewDirty_ = false;
  // All live rows in the current order (only with an index), so a new filter needs no sort.
  mutable std::vector<RowId> sorted_;
  mutable bool sortedValid_ = false;
  // Inserts are placed in the view one by one until this many follow each other unread.
  static constexpr int kIncrementalInserts = 64;
  mutable int insertsSinceRead_ = 0;
  mutable int position_ = -1;
  mutable RowId current_ = kNoRow;
  bool eof_ = true;
  bool bof_ = true;

  std::string filterText_;
  bool filtered_ = false;
  bool filterCaseInsensitive_ = true;
  std::unique_ptr<FilterExpression> filterProgram_;

  std::string indexFieldNames_;
  std::string indexName_;
  std::vector<IndexDef> indexes_;
  std::vector<SortKey> order_;

  int disableCount_ = 0;
  bool pendingNotify_ = false;
  bool pendingOnlyScrolled_ = false;
  int nextListenerId_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace qm
