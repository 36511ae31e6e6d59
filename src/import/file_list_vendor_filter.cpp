/*
 * Filters a file listing by the folder each entry lies in. The constructor completes the list of
 * vendor folders, isVendor reduces an entry to its relative folder name, and isInVendorDir
 * compares that with one vendor entry at a time.
 */
#include "import/file_list_vendor_filter.h"

#include <algorithm>
#include <filesystem>

#include "support/text.h"

namespace qm::import {

bool isInVendorDir(const std::string& dirName, const std::string& vendorDir) {
  std::string entry = text::replaceAll(text::trim(vendorDir), "\\", "/");
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  // A blank entry would otherwise match files directly in the project folder, whose folder name is
  // empty too.
  if (entry.empty()) return false;
  if (dirName == entry) return true;
  // The general test below expects a second "/" right after the entry, which "/src" lacks.
  if (entry == "/") return !dirName.empty() && dirName[0] == '/';
  return dirName.size() > entry.size() && dirName.compare(0, entry.size(), entry) == 0 &&
         dirName[entry.size()] == '/';
}

FileListVendorFilter::FileListVendorFilter(std::string dir, std::vector<std::string> vendorSubDirs)
    : dir_(std::move(dir)), vendorDirs_(std::move(vendorSubDirs)) {
  // With the error code, a failed check counts as no folder instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(dir_ + "/vendor", ec) &&
      std::find(vendorDirs_.begin(), vendorDirs_.end(), "/vendor") == vendorDirs_.end())
    vendorDirs_.push_back("/vendor");
}

bool FileListVendorFilter::isVendor(const KxFile& file) const {
  // The minimum keeps substr from throwing when the path is shorter than the project folder.
  std::string relative = text::replaceAll(file.path.substr(std::min(dir_.size(), file.path.size())), "\\", "/");
  std::string dirName = relative;
  if (!file.isDir) {
    auto pos = relative.find_last_of('/');
    dirName = pos == std::string::npos ? std::string() : relative.substr(0, pos);
  }
  for (const auto& vendor : vendorDirs_)
    if (isInVendorDir(dirName, vendor)) return true;
  return false;
}

KxFiles FileListVendorFilter::execute(const KxFiles& files) const {
  KxFiles result;
  result.reserve(files.size());
  for (const auto& f : files)
    if (!isVendor(f)) result.push_back(f);
  return result;
}

}  // namespace qm::import
