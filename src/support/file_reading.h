#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qm {

// What reading one source file gave. Only regular files are read (a symbolic link to one
// counts as one), so a device, a FIFO or a socket can neither block nor flood the run.
struct SourceFileRead {
  bool readable = false;   // false: `error` holds the reason and nothing was read
  std::string error;
  std::int64_t size = 0;   // bytes: the file system's figure, or what was read when more
  bool overLimit = false;  // larger than the size limit; its bytes were not read
  std::string bytes;
};

// Whole kB of a byte count, halves to the even number.
std::int64_t sizeInKb(std::int64_t bytes);

// A byte count as the 32-bit size columns hold it: beyond their range, their maximum.
std::int32_t sizeColumnValue(std::int64_t bytes);

// "" when Mode is a regular file's, else the reason a file of that kind is not read
// ("Not a regular file (FIFO)", ...).
std::string notRegularFileReason(mode_t mode);

// Reads a regular file whole unless its size in kB exceeds MaxSizeKb; a file over the limit
// is decided from its size before any byte is read, and a file that grows while it is read
// stops being read once it is over.
SourceFileRead readSourceFile(const std::string& path, std::int64_t maxSizeKb);

// Reads a whole file the user named, a pipe such as /dev/stdin included (for the diagnostic
// commands; the import reads through readSourceFile). On failure returns false and sets
// Error to the reason ("No such file or directory", "Permission denied", ...).
bool readFileBytes(const std::string& path, std::string& bytes, std::string& error);

}  // namespace qm
