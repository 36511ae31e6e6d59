#include "support/file_helper.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "qm_version.h"
#include "support/file_reading.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace qm {

namespace {

constexpr const char* kErrorPrefix = "Error saving file: ";

// The bytes of a regular file; false for anything else and for a file that cannot be read.
bool readRegularFile(const std::string& fileName, std::string& bytes) {
  std::error_code ec;
  std::string error;
  return fs::is_regular_file(fileName, ec) && readFileBytes(fileName, bytes, error);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string toHex(const unsigned char* digest, unsigned int length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0F]);
  }
  return hex;
}

struct Md5Context {
  Md5Context() : ctx(EVP_MD_CTX_new()) {
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 is not available");
  }
  ~Md5Context() { EVP_MD_CTX_free(ctx); }
  void update(const void* data, size_t size) { EVP_DigestUpdate(ctx, data, size); }
  std::string finalHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    return toHex(digest, length);
  }
  EVP_MD_CTX* ctx;
};

// The absolute path of `name` found in PATH, or "" when it is not there.
std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const std::string& dir : text::split(path, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    std::error_code ec;
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts `program` detached (a grandchild, so no zombie is left behind) and reports whether
// the exec succeeded; errno of a failed exec comes back through a close-on-exec pipe.
bool startDetached(const std::string& program, std::vector<std::string> args, const std::string& dir) {
  std::vector<char*> argv = argvOf(args);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      int err = 0;
      if (!dir.empty() && ::chdir(dir.c_str()) != 0) err = errno;
      if (err == 0) {
        ::execv(program.c_str(), argv.data());
        err = errno;
      }
      [[maybe_unused]] ssize_t ignored = ::write(fds[1], &err, sizeof err);
      ::_exit(127);
    }
    if (grandchild < 0) {
      int err = errno;
      [[maybe_unused]] ssize_t ignored = ::write(fds[1], &err, sizeof err);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  return n == 0;
}

// Runs a program, waits for it and returns its standard output ("" on any failure).
std::string runAndCapture(const std::string& program, std::vector<std::string> args) {
  std::vector<char*> argv = argvOf(args);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {};
  }
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return std::string(text::trim(out));
}

// The desktop file of an application id, searched in the XDG data folders.
std::string findDesktopFile(const std::string& desktopId) {
  std::vector<std::string> dirs;
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) {
    dirs.emplace_back(home);
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    dirs.push_back(std::string(h) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  for (const std::string& d : text::split(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share", ':')) {
    if (!d.empty()) dirs.push_back(d);
  }
  for (const std::string& d : dirs) {
    const std::string candidate = d + "/applications/" + desktopId;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace

std::int64_t KxFileHelper::getFileSize(const std::string& fileName) {
  struct stat st {};
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::string KxFileHelper::fileToStr(const std::string& fileName) {
  std::string bytes;
  if (!readRegularFile(fileName, bytes)) return {};
  const std::string textValue = text::decodeProgramText(bytes);
  std::string result;
  result.reserve(textValue.size() + 64);
  for (std::string_view line : text::splitLines(textValue)) {
    result += line;
    result += "\r\n";
  }
  return result;
}

std::string KxFileHelper::fileToStr2(const std::string& fileName) {
  std::string bytes;
  if (!readRegularFile(fileName, bytes)) return {};
  return text::cp1252ToUtf8(bytes);
}

std::string KxFileHelper::strToFile(std::string_view str, const std::string& fileName, mode_t newFileMode) {
  return writeThroughTemporaryFile(str, fileName, newFileMode, false);
}

std::string KxFileHelper::strToPrivateFile(std::string_view str, const std::string& fileName) {
  return writeThroughTemporaryFile(str, fileName, 0600, true);
}

std::string KxFileHelper::writeThroughTemporaryFile(std::string_view str, const std::string& fileName, mode_t mode,
                                                    bool alwaysMode) {
  std::error_code ec;
  fs::path target(fileName);
  // Writing through a link updates the file it points to, as writing in place would.
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  if (!fs::is_directory(dir, ec)) return std::string(kErrorPrefix) + "directory not found.";
  const bool exists = fs::exists(target, ec);
  if (exists && isFileOpen(target.string())) {
    return std::string(kErrorPrefix) + "file is used by another application";
  }
  // The rename would replace a file the user may not write (read-only, or someone else's in
  // a folder the user can write), where writing in place is refused: refuse it the same way.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return std::string(kErrorPrefix) + std::strerror(errno);
  }

  struct stat existing {};
  const bool keepMode = !alwaysMode && exists && ::stat(target.c_str(), &existing) == 0;

  static std::atomic<unsigned> counter{0};
  std::string tempName;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempName = (dir / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1))))
                   .string();
    fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return std::string(kErrorPrefix) + std::strerror(errno);

  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tempName.c_str());
    return std::string(kErrorPrefix) + std::strerror(err);
  };
  if (keepMode && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  if (alwaysMode && ::fchmod(fd, mode) != 0) return fail(errno);
  if (!writeAll(fd, str)) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  const int closeResult = ::close(fd);
  fd = -1;
  if (closeResult != 0) return fail(errno);
  if (::rename(tempName.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

bool KxFileHelper::isFileOpen(const std::string& fileName) {
  std::error_code ec;
  if (!fs::exists(fileName, ec)) return false;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

std::string KxFileHelper::md5File(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  Md5Context md5;
  // Not zeroed: an update hashes every file of the tree, and most are smaller than the buffer.
  constexpr size_t kBufferSize = 1 << 16;
  auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    md5.update(buffer.get(), static_cast<size_t>(n));
  }
  ::close(fd);
  return md5.finalHex();
}

std::string KxFileHelper::md5String(std::string_view bytes) {
  Md5Context md5;
  md5.update(bytes.data(), bytes.size());
  return md5.finalHex();
}

std::string KxFileHelper::getWorkDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string dir = exe.parent_path().string();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string KxFileHelper::getExeVersion(const std::string& fileName, const std::string& fmt) {
  if (!fileName.empty()) {
    std::error_code ec;
    if (!fs::equivalent(fileName, "/proc/self/exe", ec) || ec) return {};
  }
  std::vector<std::string> numbers = text::split(kProgramVersion, '.');
  numbers.resize(4);
  for (std::string& n : numbers) {
    if (n.empty()) n = "0";
  }
  // Each "%d" takes the next number; no printf, so the format text is never interpreted.
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 'd') {
      out += next < numbers.size() ? numbers[next++] : "0";
      ++i;
      continue;
    }
    out.push_back(fmt[i]);
  }
  return out;
}

int KxFileHelper::executeFile(const std::string& fileName, const std::string& params,
                              const std::string& defaultDir, int /*showCmd*/) {
  constexpr int kFileNotFound = 2;
  constexpr int kNoHandler = 31;
  constexpr int kStarted = 42;
  std::error_code ec;
  if (fileName.empty() || !fs::exists(fileName, ec)) return kFileNotFound;
  if (fs::is_regular_file(fileName, ec) && ::access(fileName.c_str(), X_OK) == 0) {
    std::vector<std::string> args{fileName};
    for (const std::string& p : text::split(params, ' ')) {
      if (!p.empty()) args.push_back(p);
    }
    return startDetached(fileName, std::move(args), defaultDir) ? kStarted : kNoHandler;
  }
  const std::string opener = findInPath("xdg-open");
  if (opener.empty()) return kNoHandler;
  return startDetached(opener, {opener, fileName}, defaultDir) ? kStarted : kNoHandler;
}

std::string KxFileHelper::findExe(const std::string& fileName) {
  std::error_code ec;
  if (fileName.empty() || !fs::exists(fileName, ec)) return {};
  const std::string xdgMime = findInPath("xdg-mime");
  if (xdgMime.empty()) return {};
  const std::string mimeType = runAndCapture(xdgMime, {xdgMime, "query", "filetype", fileName});
  if (mimeType.empty()) return {};
  const std::string desktopId = runAndCapture(xdgMime, {xdgMime, "query", "default", mimeType});
  if (desktopId.empty()) return {};
  const std::string desktopFile = findDesktopFile(desktopId);
  if (desktopFile.empty()) return {};
  std::ifstream in(desktopFile);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("Exec=")) continue;
    std::string program(text::trim(line.substr(5)));
    program = program.substr(0, program.find(' '));
    if (program.size() >= 2 && program.front() == '"' && program.back() == '"') {
      program = program.substr(1, program.size() - 2);
    }
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
    return findInPath(program);
  }
  return {};
}

bool KxStringHelper::isInteger(std::string_view s) {
  const std::string_view t = text::trim(s);
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace qm
