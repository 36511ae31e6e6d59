#include "import/file_list_comparator.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "support/file_helper.h"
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

FileListChanges FileListComparator::execute(const KxFiles& listed, const StoredSnapshotFiles& stored) const {
  FileListChanges changes;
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
  std::vector<char> changed(stored.files.size(), 1);
  std::atomic<size_t> next{0};
  auto compare = [&] {
    for (size_t i = next++; i < stored.files.size(); i = next++) {
      const StoredFile& f = stored.files[i];
      auto onDisk = listedFiles.find(f.name);
      if (onDisk == listedFiles.end()) continue;
      const std::string& path = onDisk->second->path;
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::string md5 = KxFileHelper::md5File(path);
        changed[i] = md5.empty() || md5 != f.md5;
      }
    }
  };
  std::vector<std::thread> threads;
  size_t helpers = std::min<size_t>(static_cast<size_t>(std::max(1, jobs_)) - 1, stored.files.size() / 64);
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(compare);
  compare();
  for (auto& t : threads) t.join();
  std::unordered_set<std::string> kept;
  for (size_t i = 0; i < stored.files.size(); ++i) {
    if (changed[i])
      changes.removedFileIds.push_back(stored.files[i].id);
    else
      kept.insert(stored.files[i].name);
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

  for (const auto& name : stored.errorFileNames)
    if (!listedFiles.count(name) || !kept.count(name)) changes.removedErrorNames.push_back(name);
  return changes;
}

}  // namespace qm::import
