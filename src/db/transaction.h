#pragma once

#include <exception>

#include "db/data_base.h"

namespace qm::db {

// A transaction on one connection: begun at construction, ended by commit(). One left without
// a commit (an error on its way out) is rolled back, so its statements leave no rows behind
// and the connection's next statements do not run inside it.
class Transaction {
 public:
  explicit Transaction(DataBase& db) : db_(db) { db_.execute("BEGIN"); }
  ~Transaction() {
    if (committed_) return;
    try {
      db_.execute("ROLLBACK");
    } catch (const std::exception&) {
      // A lost connection has ended the transaction by itself.
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit() {
    db_.execute("COMMIT");
    committed_ = true;
  }

 private:
  DataBase& db_;
  bool committed_ = false;
};

}  // namespace qm::db
