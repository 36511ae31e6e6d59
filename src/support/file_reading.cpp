/*
 * Reads whole files into memory by two routes: one takes regular files only and gives up past a
 * limit in kB, the other takes whatever opens for reading except a directory. Both end in the same
 * read loop, which goes on to end of file, so the size reported by stat serves as an early check
 * and a reserve hint and not as the length to read. The helper that opens a regular file hands the
 * descriptor to its caller on success, and the caller closes it.
 */
#include "support/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm {

namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Opens Path for reading when it is a regular file. The kind is looked at before opening,
// since opening a device or a FIFO can block or have effects of its own, and again on the
// open file, in case the entry was swapped in between.
int openRegularFile(const std::string& path, struct stat& st, std::string& error) {
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  error = notRegularFileReason(st.st_mode);
  if (!error.empty()) return -1;
  // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the stat, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    // The message is taken before close, which may overwrite errno.
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  error = notRegularFileReason(st.st_mode);
  if (!error.empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Appends the file's bytes until its end or until Bytes is over MaxSizeKb.
bool readAll(int fd, std::int64_t maxSizeKb, std::string& bytes, std::string& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<size_t>(n));
    // The test follows the append, so the buffer can end up to 64 KiB past the limit. This still
    // returns true, and the caller has to compare the size again.
    if (sizeInKb(static_cast<std::int64_t>(bytes.size())) > maxSizeKb) return true;
  }
}

}  // namespace

std::int64_t sizeInKb(std::int64_t bytes) {
  // In the default rounding mode 1536 bytes (1.5) give 2 and 2560 bytes (2.5) also give 2, so a
  // limit of 2 kB lets 2560 bytes through.
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(bytes) / 1024.0));
}

std::int32_t sizeColumnValue(std::int64_t bytes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(bytes > kMax ? kMax : bytes);
}

std::string notRegularFileReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  const char* kind = S_ISDIR(mode)    ? "directory"
                     : S_ISFIFO(mode) ? "FIFO"
                     : S_ISCHR(mode)  ? "character device"
                     : S_ISBLK(mode)  ? "block device"
                     : S_ISSOCK(mode) ? "socket"
                                      : "unknown kind";
  return std::string("Not a regular file (") + kind + ")";
}

SourceFileRead readSourceFile(const std::string& path, std::int64_t maxSizeKb) {
  SourceFileRead result;
  struct stat st {};
  const int fd = openRegularFile(path, st, result.error);
  if (fd < 0) return result;
  result.readable = true;
  result.size = static_cast<std::int64_t>(st.st_size);
  if (sizeInKb(result.size) > maxSizeKb) {
    result.overLimit = true;
    ::close(fd);
    return result;
  }
  if (result.size > 0) result.bytes.reserve(static_cast<size_t>(result.size));
  const bool read = readAll(fd, maxSizeKb, result.bytes, result.error);
  ::close(fd);
  if (!read) {
    // An error midway discards the part already read, while size keeps the figure from fstat.
    result.readable = false;
    result.bytes.clear();
    return result;
  }
  result.size = static_cast<std::int64_t>(result.bytes.size());
  if (sizeInKb(result.size) > maxSizeKb) {
    result.overLimit = true;
    // clear alone may keep the capacity, so the memory is asked back as well.
    result.bytes.clear();
    result.bytes.shrink_to_fit();
  }
  return result;
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // A directory can be opened read-only and would only fail at the first read, so it is turned
  // away here with the matching system message.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = std::strerror(EISDIR);
    return false;
  }
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  const bool read = readAll(fd, kNoLimit, bytes, error);
  ::close(fd);
  if (!read) bytes.clear();
  return read;
}

}  // namespace qm
