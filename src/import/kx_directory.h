#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace qm::import {

// One entry found below the start directory of a listing.
struct KxFile {
  std::string path;       // full path, "/" as separator
  std::string extension;  // with its leading dot; empty for directories
  bool isDir = false;
  int level = 0;          // parts of path less the parts of the start directory
};

using KxFiles = std::vector<KxFile>;

// An entry the listing met but could not take: a folder it could not read, a symbolic link
// whose target is missing, a link loop.
struct SkippedEntry {
  KxFile entry;         // where it is; a link whose target is unknown counts as a file
  std::string message;  // "Directory not readable: /p/src: Permission denied", ...
};

// Recursive directory lister. Within a directory every subdirectory (with its whole subtree)
// comes before the directory's own files, and each pass is sorted by name in byte order, so a
// tree gives the same list on every machine. Names beginning with "." are skipped; symbolic
// links to directories are never followed, so a link cannot make the walk loop. What could not
// be taken is kept among the skipped entries, never dropped without a word.
class KxDirectory {
 public:
  // Called for every entry that reached the selection step, taken or not.
  std::function<void(const std::string& fileName, bool isSelected, bool isDir, bool& stop)> onFileFound;

  // Lists Dir; extensions are normalised to begin with "." and compared case-sensitively.
  KxFiles getFiles(const std::string& dir, const std::vector<std::string>& extensions);

  // Polled between entries in addition to the flag the event hands back; may be null.
  void setStopFlag(const std::atomic<bool>* stop) { externalStop_ = stop; }
  bool isStopped() const { return stop_; }

  // Entries of the last listing that could not be taken, in listing order. Names beginning
  // with "." are not among them: those are never looked at.
  const std::vector<SkippedEntry>& skippedEntries() const { return skipped_; }

 private:
  void listDir(const std::string& dir);
  void handleEntry(const std::string& path, bool isDir);
  void skip(const std::string& path, bool isDir, std::string message);
  bool stopRequested();

  bool stop_ = false;
  const std::atomic<bool>* externalStop_ = nullptr;
  std::vector<std::string> extensions_;
  KxFiles files_;
  int startPartCount_ = 0;
  std::vector<SkippedEntry> skipped_;
};

// Number of "/"-separated parts of a path, counted as a string list split at "/" would count
// them (a leading "/" gives an empty first part).
int pathPartCount(const std::string& path);

}  // namespace qm::import
