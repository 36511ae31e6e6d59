#pragma once

// Internal to src/db: the server sessions that write a MySQL connection's buffered rows on
// threads of their own, and the session settings every connection to the server uses.

#include <mysql.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "db/db_backend.h"

namespace qm::db {

// True when the error code says the server connection is gone.
bool isLostConnection(unsigned code);

// A server session in this program's session settings, or nullptr with the reason in `error`.
MYSQL* openSession(const DataBaseConfig& config, std::string& error);

// What the statement for a table's buffered rows is prepared from. A change of the column
// list or of the rows per statement makes a new shape, so statements prepared for the old
// one are known to be stale.
struct InsertShape {
  std::string head;  // "INSERT INTO `t` (columns) VALUES\n"
  // What follows the file name in the LOAD DATA LOCAL INFILE statement of the same rows:
  // "INTO TABLE `t` ... (columns)".
  std::string loadTail;
  size_t columnCount = 0;
  int rowsPerStatement = 0;
};
using ShapePtr = std::shared_ptr<const InsertShape>;

// A statement the server refused, as a row session saw it.
struct SessionFailure {
  unsigned code = 0;
  std::string message;
};

// One server session that writes rows on a thread of its own: the rows of the tables given
// to it, in the order they were handed over, inside transactions that end whenever it runs
// out of work and at every finish(). Each batch goes as the multi-row insert the shape gives,
// prepared once per table and executed with the values bound in the binary protocol (on a
// MariaDB server as the one-row insert executed with arrays of the batch's values); where
// the config asks for it (ServerRowLoad::Files), as a LOAD DATA LOCAL INFILE of rows served from
// memory (see LocalInfile), falling back to the inserts where the server refuses files.
// Either way only duplicate keys are ignored: any other failure of a batch takes back its
// rows and is reported.
//
// The session either connects by itself or writes on the caller's connection, which the
// caller then leaves alone until finish() returns.
class RowSession {
 public:
  RowSession(const DataBaseConfig& config, MYSQL* shared, std::string database, std::atomic<bool>& aborted);
  // Statements not yet taken are dropped, as a disconnect drops buffered rows.
  ~RowSession();
  RowSession(const RowSession&) = delete;
  RowSession& operator=(const RowSession&) = delete;

  // Hands over the rows of one statement; waits while enough statements wait already.
  void send(size_t target, ShapePtr shape, BufferedRows&& rows);
  // Empty rows with the capacity of written ones.
  BufferedRows spareRows();
  // Waits until every statement handed over is written (or skipped after a failure) and
  // commits; returns the first failure since the last finish.
  std::optional<SessionFailure> finish();
  // The database the next statements are for; only between finish() and the next send.
  void selectDatabase(const std::string& name);

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace qm::db
