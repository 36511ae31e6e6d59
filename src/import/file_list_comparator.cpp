#include "import/file_list_comparator.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "support/file_helper.h"
#include "support/file_reading.h"
#include "support/text.h"

namespace qm::import {

std::string relativeName(const std::string& projectDir, const std::string& path) {
  std::string rel = path.size() >= projectDir.size() ? path.substr(projectDir.size()) : std::string();
  return text::replaceAll(rel, "\\", "/");
}

std::string storedRelativeName(const std::string& projectDir, const std::string& path) {
  std::string rel = path.size() >= projectDir.size() ? path.substr(projectDir.size()) : std::string();
  return text::fileSystemPathToUtf8(rel);
}

FileListChanges FileListComparator::execute(const KxFiles& listed, const StoredSnapshotFiles& stored,
                                            const std::function<void()>& onFirstChange) const {
  FileListChanges changes;
  std::atomic<bool> changeSeen{false};
  // Thrown on the caller's thread once the comparing threads have ended.
  std::exception_ptr changeError;
  auto seeChange = [&] {
    if (!onFirstChange || changeSeen.exchange(true)) return;
    try {
      onFirstChange();
    } catch (...) {
      changeError = std::current_exception();
    }
  };
  // Stored names are in the stored form, which a name on disk need not be: each stored name
  // is found in the listing by that form, and its file is read under the listed path.
  std::vector<std::string> listedNames;
  listedNames.reserve(listed.size());
  std::unordered_map<std::string, const KxFile*> listedFiles;
  std::unordered_set<std::string> listedDirs;
  for (const auto& entry : listed) {
    listedNames.push_back(storedRelativeName(dir_, entry.path));
    if (entry.isDir)
      listedDirs.insert(listedNames.back());
    else
      listedFiles.emplace(listedNames.back(), &entry);
  }

  // Reading every stored file is most of an update's look at the disk: spread it over threads.
  // The rows of files and of file errors are looked at alike, as one list.
  const size_t fileCount = stored.files.size(), total = fileCount + stored.errorFiles.size();
  auto storedAt = [&](size_t i) -> const StoredFile& {
    return i < fileCount ? stored.files[i] : stored.errorFiles[i - fileCount];
  };
  // New files and folders, and folders gone, are changes found without reading a file.
  if (onFirstChange) {
    std::unordered_set<std::string_view> storedNames;
    for (size_t i = 0; i < total; ++i) storedNames.insert(storedAt(i).name);
    std::unordered_set<std::string_view> storedDirNames;
    for (const auto& d : stored.dirs) {
      storedDirNames.insert(d.name);
      if (!listedDirs.count(d.name)) seeChange();
    }
    for (size_t i = 0; i < listed.size(); ++i)
      if (!(listed[i].isDir ? storedDirNames : storedNames).count(listedNames[i])) seeChange();
  }
  // Two looks, each spread over threads: first at the sizes, which tell most changes without
  // reading a file (so that work waiting for the first change starts early), then at the
  // digests of the files whose size is the stored one.
  const size_t helpers = std::min<size_t>(static_cast<size_t>(std::max(1, jobs_)) - 1, total / 64);
  auto forEachStored = [&](const std::function<void(size_t)>& look) {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i = next++; i < total; i = next++) look(i);
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
  };
  enum class Found : char { Changed, Unchanged, ToHash };
  std::vector<Found> found(total, Found::Changed);
  forEachStored([&](size_t i) {
    const StoredFile& f = storedAt(i);
    auto onDisk = listedFiles.find(f.name);
    struct stat st {};
    if (onDisk == listedFiles.end() || ::stat(onDisk->second->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      seeChange();
      return;
    }
    if (i >= fileCount && f.md5.empty()) {
      // Too large to be read, and so never hashed: its size alone gave the error.
      found[i] = sizeColumnValue(st.st_size) != f.size || sizeInKb(st.st_size) <= maxFileSizeKb_ ? Found::Changed
                                                                                                  : Found::Unchanged;
    } else {
      found[i] = sizeColumnValue(st.st_size) != f.size ? Found::Changed : Found::ToHash;
    }
    if (found[i] == Found::Changed) seeChange();
  });
  std::vector<char> changed(total, 1);
  forEachStored([&](size_t i) {
    if (found[i] == Found::ToHash) {
      std::string md5 = KxFileHelper::md5File(listedFiles.find(storedAt(i).name)->second->path);
      found[i] = md5.empty() || md5 != storedAt(i).md5 ? Found::Changed : Found::Unchanged;
      if (found[i] == Found::Changed) seeChange();
    }
    changed[i] = found[i] == Found::Changed;
  });
  if (changeError) std::rethrow_exception(changeError);
  std::unordered_set<std::string> kept;
  for (size_t i = 0; i < fileCount; ++i) {
    if (changed[i])
      changes.removedFileIds.push_back(stored.files[i].id);
    else
      kept.insert(stored.files[i].name);
  }
  for (size_t i = fileCount; i < total; ++i) {
    if (changed[i])
      changes.removedErrorNames.push_back(storedAt(i).name);
    else
      kept.insert(storedAt(i).name);
  }

  for (size_t i = 0; i < listed.size(); ++i)
    if (!listed[i].isDir && !kept.count(listedNames[i])) changes.filesToImport.push_back(listed[i]);

  std::unordered_set<std::string> storedDirs;
  for (const auto& d : stored.dirs) {
    storedDirs.insert(d.name);
    if (!listedDirs.count(d.name)) changes.removedDirIds.push_back(d.id);
  }
  for (size_t i = 0; i < listed.size(); ++i)
    if (listed[i].isDir && !storedDirs.count(listedNames[i])) changes.newDirs.push_back(listed[i]);
  return changes;
}

}  // namespace qm::import
