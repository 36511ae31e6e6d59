/*
 * Implements the row writer: a record collects named values and hands itself to its post handler.
 * Fields are added on first use and stay for the record's lifetime, so append and edit only drop
 * the value marks, and a lookup that follows the usual field order needs one comparison. The
 * deque, the name map and the pointer list must grow together, since a position means the same
 * field in all three.
 */
#include "db/active_record.h"

#include <atomic>

namespace qm::db {

namespace {
// The counter is atomic, so records may be created on several threads. The first serial is 1.
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// Field names are short: a plain loop beats a call to memcmp, and most guesses are right.
bool sameName(const std::string& name, std::string_view asked) {
  if (name.size() != asked.size()) return false;
  const char* a = name.data();
  const char* b = asked.data();
  for (size_t i = 0; i < asked.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

// The other slots keep their old values; dataType_ tells which one is current.
void ActiveRecordField::setAsString(std::string_view v) {
  text_.assign(v);
  dataType_ = FieldDataType::Text;
  hasValue_ = true;
}

void ActiveRecordField::setAsBoolean(bool v) {
  boolean_ = v;
  dataType_ = FieldDataType::Boolean;
  hasValue_ = true;
}

void ActiveRecordField::setAsInteger(std::int32_t v) {
  integer_ = v;
  dataType_ = FieldDataType::Integer;
  hasValue_ = true;
}

void ActiveRecordField::setAsFloat(double v) {
  float_ = v;
  dataType_ = FieldDataType::Float;
  hasValue_ = true;
}

ActiveRecord::ActiveRecord(std::string tableName, PostHandler onPost)
    : onPost(std::move(onPost)), tableName_(std::move(tableName)), serial_(nextSerial()) {
  // `id` must be the first field: idField takes the front, and edit skips position 0.
  fields_.emplace_back("id").setAsInteger(0);
  positions_.emplace("id", 0);
  byPosition_.push_back(&fields_.front());
}

ActiveRecordField& ActiveRecord::fieldByName(std::string_view fieldName) {
  // After append or edit the last position is 0, so the first guess is position 1, the field
  // touched first after `id`.
  const size_t guess = lastPosition_ + 1;
  if (guess < byPosition_.size() && sameName(byPosition_[guess]->fieldName(), fieldName)) {
    lastPosition_ = guess;
    return *byPosition_[guess];
  }
  auto it = positions_.find(fieldName);
  if (it != positions_.end()) {
    lastPosition_ = it->second;
    return *byPosition_[it->second];
  }
  // Growing a deque at its end leaves references to its elements valid, which the pointers in
  // byPosition_ rely on.
  ActiveRecordField& added = fields_.emplace_back(std::string(fieldName));
  lastPosition_ = fields_.size() - 1;
  positions_.emplace(std::string(fieldName), lastPosition_);
  byPosition_.push_back(&added);
  return added;
}

size_t ActiveRecord::fieldPosition(std::string_view fieldName) {
  // Each path through fieldByName leaves lastPosition_ at the field it returns.
  fieldByName(fieldName);
  return lastPosition_;
}

void ActiveRecord::append() {
  state_ = ActiveRecordFieldState::Insert;
  lastPosition_ = 0;
  for (ActiveRecordField& f : fields_) f.clearValue();
  // The counter moves before it is used: after setCurrId(41) the next row gets id 42.
  ++currId_;
  idField().setAsInteger(currId_);
}

void ActiveRecord::edit() {
  state_ = ActiveRecordFieldState::Edit;
  lastPosition_ = 0;
  for (size_t i = 1; i < fields_.size(); ++i) fields_[i].clearValue();
}

bool ActiveRecord::post() {
  // If the handler throws, the state stays Insert or Edit.
  if (onPost) onPost(*this);
  state_ = ActiveRecordFieldState::None;
  return true;
}

}  // namespace qm::db
