/*
 * Creates one active record per snapshot table, all posting to the same DataBase, and lets their
 * id counters continue after the stored rows.
 */
#include "db/active_record_repository.h"

#include "db/data_base.h"

namespace qm::db {

ActiveRecordRepository::ActiveRecordRepository(DataBase& dataBase) : dataBase_(dataBase) {
  records_.reserve(kActiveRecordTables.size());
  // The accessors in the header use fixed indexes, so records_ must keep the order of
  // kActiveRecordTables.
  for (std::string_view table : kActiveRecordTables)
    records_.push_back(std::make_unique<ActiveRecord>(
        std::string(table), [this](ActiveRecord& r) { dataBase_.save(r); }));
}

ActiveRecordRepository::~ActiveRecordRepository() = default;

void ActiveRecordRepository::setCurrIds() {
  for (auto& record : records_) {
    const std::string& t = record->tableName();
    if (t == "dpc" || t == "summary" || t == "validation_result" || t == "project") continue;
    // With a highest stored id of 812, the next append hands out 813.
    record->setCurrId(static_cast<std::int32_t>(dataBase_.getMaxId(t)));
  }
}

void ActiveRecordRepository::flush() { dataBase_.flush(); }

ActiveRecord* ActiveRecordRepository::findRecord(std::string_view tableName) {
  for (auto& record : records_)
    if (record->tableName() == tableName) return record.get();
  return nullptr;
}

}  // namespace qm::db
