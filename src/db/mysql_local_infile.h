#pragma once

// Internal to src/db: what a server connection answers when the server asks for a client
// file (LOAD DATA LOCAL INFILE).

#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::db {

// Rows the connection offers to its next LOAD DATA LOCAL INFILE, under a name made up for
// them. The server is given these bytes when it asks for exactly that name, once; it is
// refused any other name and anything when nothing is offered. No file of the machine is
// ever opened: a server that asks for "/etc/passwd" gets an error.
//
// Installed on a connection, the object must outlive it or be replaced by refuseAll().
class LocalInfile {
 public:
  // Lets the connection answer file requests through `source`.
  static void install(MYSQL* mysql, LocalInfile& source);
  // The connection answers every file request with an error.
  static void refuseAll(MYSQL* mysql);

  // Offers `data` (viewed, not copied) and returns the name it is served under; replaces an
  // earlier offer.
  const std::string& offer(std::string_view data);
  // Nothing is offered any more.
  void withdraw();

 private:
  static int init(void** handle, const char* fileName, void* source);
  static int read(void* handle, char* buffer, unsigned int size);
  static void end(void* handle);
  static int error(void* handle, char* buffer, unsigned int size);

  std::string name_;
  std::string_view data_;
  size_t served_ = 0;
  bool offered_ = false;
  std::uint64_t offers_ = 0;
  std::string refusal_;
};

}  // namespace qm::db
