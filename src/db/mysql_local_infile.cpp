/*
 * Answers the MySQL client library's LOAD DATA LOCAL INFILE callbacks from memory. offer() stages
 * a view of the rows under a fresh name, init admits a request for that name, and read hands the
 * bytes out piece by piece. When init refuses, error supplies the text. The refuse functions do
 * the same job for a connection without a source.
 */
#include "db/mysql_local_infile.h"

#include <errmsg.h>

#include <algorithm>
#include <cstring>

namespace qm::db {

namespace {

// The handle of a refused request when no source is installed.
struct Refusal {
  const char* message = "The server asked for a client file; none is sent";
};
Refusal refusal;

// Cuts the message to leave room for the terminator: a 10-byte buffer takes at most 9 characters.
void copyMessage(const std::string& message, char* buffer, unsigned int size) {
  if (size == 0) return;
  const size_t n = std::min<size_t>(message.size(), size - 1);
  std::memcpy(buffer, message.data(), n);
  buffer[n] = '\0';
}

int refuseInit(void** handle, const char*, void*) {
  *handle = &refusal;
  return 1;
}
int refuseRead(void*, char*, unsigned int) { return -1; }
void refuseEnd(void*) {}
int refuseError(void*, char* buffer, unsigned int size) {
  copyMessage(refusal.message, buffer, size);
  return CR_UNKNOWN_ERROR;
}

}  // namespace

void LocalInfile::install(MYSQL* mysql, LocalInfile& source) {
  mysql_set_local_infile_handler(mysql, &LocalInfile::init, &LocalInfile::read, &LocalInfile::end,
                                 &LocalInfile::error, &source);
}

void LocalInfile::refuseAll(MYSQL* mysql) {
  mysql_set_local_infile_handler(mysql, refuseInit, refuseRead, refuseEnd, refuseError, nullptr);
}

const std::string& LocalInfile::offer(std::string_view data) {
  // The counter makes a late request for an earlier offer's name, say qm-rows-1 after qm-rows-2,
  // fail the comparison in init.
  name_ = "qm-rows-" + std::to_string(++offers_);
  data_ = data;
  served_ = 0;
  offered_ = true;
  return name_;
}

void LocalInfile::withdraw() {
  offered_ = false;
  data_ = {};
  served_ = 0;
}

int LocalInfile::init(void** handle, const char* fileName, void* source) {
  // The handle is set before the check because error() reads refusal_ through it after a refusal.
  auto* self = static_cast<LocalInfile*>(source);
  *handle = self;
  if (!self->offered_ || !fileName || self->name_ != fileName) {
    self->refusal_ = std::string("The server asked for the client file \"") + (fileName ? fileName : "") +
                     "\"; only rows offered for this statement are sent";
    return 1;
  }
  // One statement, one serving: a second request for the name is refused.
  self->offered_ = false;
  self->served_ = 0;
  return 0;
}

int LocalInfile::read(void* handle, char* buffer, unsigned int size) {
  auto* self = static_cast<LocalInfile*>(handle);
  // Returning 0 ends the transfer: 10 bytes through a 4-byte buffer go as 4, 4, 2, then 0.
  const size_t n = std::min<size_t>(size, self->data_.size() - self->served_);
  std::memcpy(buffer, self->data_.data() + self->served_, n);
  self->served_ += n;
  return static_cast<int>(n);
}

void LocalInfile::end(void*) {}

int LocalInfile::error(void* handle, char* buffer, unsigned int size) {
  copyMessage(static_cast<LocalInfile*>(handle)->refusal_, buffer, size);
  return CR_UNKNOWN_ERROR;
}

}  // namespace qm::db
