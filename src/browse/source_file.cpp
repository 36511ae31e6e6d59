/*
 * Locates a snapshot file on disk and returns either its text or a message saying why not.
 */
#include "browse/source_file.h"

#include <filesystem>

#include "support/file_helper.h"
#include "support/text.h"

namespace qm::browse {

std::string sourcePath(const std::string& projectDir, const std::string& fileName) {
  // Trailing slashes are dropped before joining: "/srv/app//" and "src/a.php" give
  // "/srv/app/src/a.php".
  std::string root = projectDir;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (fileName.empty()) return root;
  return fileName.front() == '/' ? root + fileName : root + "/" + fileName;
}

SourceFile readSourceFile(const std::string& projectDir, const std::string& fileName,
                          const std::string& storedMd5) {
  SourceFile file;
  file.path = sourcePath(projectDir, fileName);
  std::error_code ec;
  // With the error_code overload, a failing file system check counts as not found instead of
  // throwing.
  if (fileName.empty() || !std::filesystem::is_regular_file(file.path, ec)) {
    file.message = "File not found";
    return file;
  }
  if (!storedMd5.empty() &&
      !text::equalsIgnoreCase(KxFileHelper::md5File(file.path), storedMd5)) {
    file.message = "File is changed";
    return file;
  }
  file.text = KxFileHelper::fileToStr2(file.path);
  return file;
}

}  // namespace qm::browse
