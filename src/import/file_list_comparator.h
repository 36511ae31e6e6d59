#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/kx_directory.h"

namespace qm::import {

// What an update knows about the stored snapshot before it looks at the disk.
struct StoredFile {
  int id = 0;
  std::string name;  // relative, beginning with "/"
  std::string md5;   // lower-case hexadecimal
  std::int64_t size = 0;
};

struct StoredDir {
  int id = 0;
  std::string name;
};

struct StoredSnapshotFiles {
  std::vector<StoredFile> files;
  std::vector<StoredDir> dirs;
  // The file_error rows (their ids unused): the digest is empty for a file that was not read.
  std::vector<StoredFile> errorFiles;
};

// The outcome of comparing the listing with the stored snapshot.
struct FileListChanges {
  std::vector<int> removedFileIds;          // deleted or changed files, whose rows must go
  KxFiles filesToImport;                    // new and changed files, in listing order
  KxFiles newDirs;                          // directories without a dir row, in listing order
  std::vector<int> removedDirIds;           // dir rows of directories no longer listed
  std::vector<std::string> removedErrorNames;  // file_error rows of files gone or read again
  bool hasRemovals() const {
    return !removedFileIds.empty() || !removedDirIds.empty() || !removedErrorNames.empty();
  }
};

// Decides which files an update reads again. A file whose size is not the stored one has
// changed; the MD5 of one whose size is is compared with the stored one, so an edit that keeps
// the size is found too. Names are
// compared in their stored form and case-sensitively: "/src/user.php" beside "/src/User.php"
// is another file. A stored file that is not among the listed ones (deleted, or now in a
// vendor folder) is removed.
// A file with a file_error row is unchanged, and keeps its row, when its size and MD5 are the
// stored ones; one that was too large to be read, when its size is the stored one and still
// over `maxFileSizeKb`.
class FileListComparator {
 public:
  // The stored files are read and hashed on `jobs` threads (at least one).
  explicit FileListComparator(std::string dir, int jobs = 1, std::int64_t maxFileSizeKb = 500)
      : dir_(std::move(dir)), jobs_(jobs), maxFileSizeKb_(maxFileSizeKb) {}

  // `onFirstChange`, when given, is called once as soon as some change is certain (on any of
  // the comparing threads, before execute returns), so that work only a change needs may
  // start beside the rest of the comparison; what it throws, execute throws.
  FileListChanges execute(const KxFiles& listed, const StoredSnapshotFiles& stored,
                          const std::function<void()>& onFirstChange = {}) const;

 private:
  std::string dir_;
  int jobs_;
  std::int64_t maxFileSizeKb_;
};

// The entry's path relative to the project directory, "/" as separator.
std::string relativeName(const std::string& projectDir, const std::string& path);
// The same path in the form every stored name has (see text::fileSystemPathToUtf8): what the
// rows of files and folders hold and what an update compares them with.
std::string storedRelativeName(const std::string& projectDir, const std::string& path);

}  // namespace qm::import
