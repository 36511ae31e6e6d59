/*
 * Walks a directory tree depth first and returns its subdirectories and the files with a wanted
 * extension as one ordered list. getFiles clears what the previous listing left and starts
 * listDir, which reads and sorts one directory and passes its entries to handleEntry; that records
 * an entry and, for a directory, goes back into listDir. The results, the skipped entries and the
 * stop flag are members shared by the whole recursion, so one object can serve only one listing at
 * a time.
 */
#include "import/kx_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/hidden_name.h"
#include "support/text.h"

namespace qm::import {

namespace {

bool isSkippedDirName(const std::string& name) {
  // Names are compared exactly: "recycled" and "RECYCLED" are skipped, "Recycled" is walked.
  static const char* const kSkipped[] = {"",         ".",        "..",       "recycled",
                                         "RECYCLED", "recycler", "RECYCLER", "System Volume Information"};
  for (const char* s : kSkipped)
    if (name == s) return true;
  return false;
}

std::string lastName(const std::string& path) {
  auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Cutting off the directories first keeps their dots out of it: "/p/v1.2/README" gives "",
// "/p/a.inc.php" gives ".php".
std::string extensionOf(const std::string& path) {
  std::string name = lastName(path);
  auto pos = name.find_last_of('.');
  return pos == std::string::npos ? std::string() : name.substr(pos);
}

struct DirEntry {
  std::string name;
  bool isDir = false;
  std::string linkProblem;  // why a symbolic link cannot be taken; empty for every other entry
};

// Reads the entries of one directory, sorted by name in byte order. A symbolic link counts
// as what it points to, except that a link to a directory is dropped: following it could loop.
// A link without a usable target is kept with the reason.
bool readDir(const std::string& dir, std::vector<DirEntry>& entries, std::string& error) {
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) {
    error = std::strerror(errno);
    return false;
  }
  while (dirent* e = ::readdir(handle)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st {};
    // lstat describes the link itself; stat would follow it and S_ISLNK could never be true.
    if (::lstat(path.c_str(), &st) != 0) continue;  // vanished while listing
    bool isDir = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat(path.c_str(), &target) != 0) {
        // Saved at once, since building the message may change errno.
        const int err = errno;
        std::string problem = err == ENOENT  ? "Broken symbolic link: "
                              : err == ELOOP ? "Symbolic link loop: "
                                             : "Symbolic link not followed (" + std::string(std::strerror(err)) + "): ";
        entries.push_back({std::move(name), false, std::move(problem)});
        continue;
      }
      if (S_ISDIR(target.st_mode)) continue;
      isDir = false;
    }
    entries.push_back({std::move(name), isDir, {}});
  }
  ::closedir(handle);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace

int pathPartCount(const std::string& path) {
  if (path.empty()) return 0;
  return static_cast<int>(std::count(path.begin(), path.end(), '/')) + 1;
}

KxFiles KxDirectory::getFiles(const std::string& dir, const std::vector<std::string>& extensions) {
  stop_ = false;
  files_.clear();
  skipped_.clear();
  extensions_.clear();
  // "php" and ".php" both become ".php", the form extensionOf returns.
  for (const auto& ext : extensions) extensions_.push_back(!ext.empty() && ext[0] == '.' ? ext : "." + ext);
  std::string start = text::replaceAll(dir, "\\", "/");
  // Base for the levels: "/p" has 2 parts and "/p/src/a.php" has 4, so that file is at level 2.
  startPartCount_ = pathPartCount(start);
  listDir(start);
  // After a stop this is the part found so far; isStopped() tells the two cases apart.
  return std::move(files_);
}

bool KxDirectory::stopRequested() {
  if (externalStop_ && externalStop_->load()) stop_ = true;
  return stop_;
}

void KxDirectory::listDir(const std::string& dir) {
  if (stopRequested()) return;
  if (isHiddenName(lastName(dir))) return;
  std::vector<DirEntry> entries;
  std::string error;
  if (!readDir(dir, entries, error)) {
    // A subdirectory that cannot be read is by now in files_ as well, because handleEntry records
    // it before descending.
    skip(dir, true, "Directory not readable: " + dir + ": " + error);
    return;
  }
  for (const auto& e : entries) {
    if (!e.isDir || isSkippedDirName(e.name)) continue;
    if (stopRequested()) return;
    handleEntry(dir + "/" + e.name, true);
  }
  for (const auto& e : entries) {
    if (e.isDir) continue;
    if (stopRequested()) return;
    if (!e.linkProblem.empty()) {
      if (!isHiddenName(e.name)) skip(dir + "/" + e.name, false, e.linkProblem + dir + "/" + e.name);
      continue;
    }
    handleEntry(dir + "/" + e.name, false);
  }
}

void KxDirectory::skip(const std::string& path, bool isDir, std::string message) {
  KxFile entry{path, isDir ? std::string() : extensionOf(path), isDir, pathPartCount(path) - startPartCount_};
  skipped_.push_back({std::move(entry), std::move(message)});
}

void KxDirectory::handleEntry(const std::string& path, bool isDir) {
  if (isHiddenName(lastName(path))) return;
  std::string ext = isDir ? std::string() : extensionOf(path);
  bool taken = isDir || std::find(extensions_.begin(), extensions_.end(), ext) != extensions_.end();
  // Recorded before the descent, so a directory precedes its contents in the list.
  if (taken) files_.push_back({path, ext, isDir, pathPartCount(path) - startPartCount_});
  if (onFileFound) {
    bool stop = stop_;
    onFileFound(path, taken, isDir, stop);
    // The event can only raise the stop; setting its argument to false does not cancel one already
    // made.
    if (stop) stop_ = true;
  }
  if (isDir) listDir(path);
}

}  // namespace qm::import
