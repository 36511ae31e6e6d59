#pragma once

#include <string>
#include <vector>

#include "import/kx_directory.h"

namespace qm::import {

// Drops the entries that lie in a vendor directory. A directory is vendor when it equals a
// vendor entry or lies below it; a sibling whose name merely begins with the entry is not.
class FileListVendorFilter {
 public:
  // VendorSubDirs are relative to Dir and begin with "/". A "/vendor" directory present on
  // disk is added when the list does not hold it yet.
  FileListVendorFilter(std::string dir, std::vector<std::string> vendorSubDirs);

  KxFiles execute(const KxFiles& files) const;
  bool isVendor(const KxFile& file) const;
  const std::vector<std::string>& vendorDirs() const { return vendorDirs_; }

 private:
  std::string dir_;
  std::vector<std::string> vendorDirs_;
};

// True when relative directory name DirName is VendorDir or lies below it.
bool isInVendorDir(const std::string& dirName, const std::string& vendorDir);

}  // namespace qm::import
