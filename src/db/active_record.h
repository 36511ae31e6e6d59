#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::db {

// The kind of the value last set on an active record field.
enum class FieldDataType { None, Text, Boolean, Integer, Float };

// One named column value of an active record. Each setter stores its value in its own
// slot, sets the kind and marks the field as having a value; only fields with a value
// are written.
class ActiveRecordField {
 public:
  explicit ActiveRecordField(std::string fieldName) : fieldName_(std::move(fieldName)) {}

  const std::string& fieldName() const { return fieldName_; }
  FieldDataType dataType() const { return dataType_; }
  bool hasValue() const { return hasValue_; }
  void clearValue() { hasValue_ = false; }

  const std::string& asString() const { return text_; }
  bool asBoolean() const { return boolean_; }
  std::int32_t asInteger() const { return integer_; }
  double asFloat() const { return float_; }

  void setAsString(std::string_view v);
  void setAsBoolean(bool v);
  void setAsInteger(std::int32_t v);
  void setAsFloat(double v);

 private:
  std::string fieldName_;
  FieldDataType dataType_ = FieldDataType::None;
  bool hasValue_ = false;
  std::string text_;
  bool boolean_ = false;
  std::int32_t integer_ = 0;
  double float_ = 0;
};

enum class ActiveRecordFieldState { None, Insert, Edit };

// A row writer for one table: append or edit, set fields, post. Ids are handed out by the
// program (`currId`), so ids in memory and in the table agree.
class ActiveRecord {
 public:
  using PostHandler = std::function<void(ActiveRecord&)>;

  explicit ActiveRecord(std::string tableName, PostHandler onPost = {});
  // Not copied: the field lookup points into the record's own fields.
  ActiveRecord(const ActiveRecord&) = delete;
  ActiveRecord& operator=(const ActiveRecord&) = delete;
  ActiveRecord(ActiveRecord&&) = default;
  ActiveRecord& operator=(ActiveRecord&&) = default;

  const std::string& tableName() const { return tableName_; }
  std::int32_t currId() const { return currId_; }
  void setCurrId(std::int32_t id) { currId_ = id; }
  ActiveRecordFieldState state() const { return state_; }
  // Unique among all records of the process, so writers can key per-record caches.
  std::uint64_t serial() const { return serial_; }

  // `id` first, then the fields in the order they were first touched.
  const std::deque<ActiveRecordField>& fields() const { return fields_; }
  // The field of that name (exact match); a new field is appended when there is none.
  // Writers touch the same fields in the same order row after row, so the field after the
  // last one asked for is tried first.
  ActiveRecordField& fieldByName(std::string_view fieldName);
  // The position in fields() of the field of that name, added when there is none.
  size_t fieldPosition(std::string_view fieldName);
  ActiveRecordField& idField() { return fields_.front(); }
  // The field at a position of fields(), without the deque's arithmetic.
  const ActiveRecordField& field(size_t position) const { return *byPosition_[position]; }
  ActiveRecordField& field(size_t position) { return *byPosition_[position]; }

  // Clears every field's value and sets `id` to the next id.
  void append();
  // Clears every field's value except `id`, which selects the row to update.
  void edit();
  // Hands the record to the post handler, then returns to the idle state.
  bool post();

  PostHandler onPost;

 private:
  std::string tableName_;
  std::uint64_t serial_;
  std::int32_t currId_ = 0;
  ActiveRecordFieldState state_ = ActiveRecordFieldState::None;
  std::deque<ActiveRecordField> fields_;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // Position in fields_ by name, and the fields by position without the deque's arithmetic.
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> positions_;
  std::vector<ActiveRecordField*> byPosition_;
  size_t lastPosition_ = 0;
};

}  // namespace qm::db
