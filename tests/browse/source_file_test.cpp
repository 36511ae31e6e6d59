/*
 * Checks the reading of a source file for display: the text is returned while the file matches the
 * checksum given, otherwise a message takes its place. One file is written, read, changed and
 * removed in turn, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "browse/source_file.h"
#include "common/scratch_files.h"
#include "support/file_helper.h"

namespace qm::browse {
namespace {

TEST(SourceFileTest, ShowsTheTextOnlyWhileTheFileMatchesTheSnapshot) {
  const auto root = qm::testing::scratchDir("browse", "source-file");
  std::filesystem::create_directories(root / "src");
  const std::string bytes = "<?php\r\n// caf\xE9\r\n";
  { std::ofstream(root / "src/a.php", std::ios::binary) << bytes; }
  // The checksum covers the raw bytes, not the text converted to UTF-8.
  const std::string md5 = KxFileHelper::md5String(bytes);

  const SourceFile same = readSourceFile(root.string(), "/src/a.php", md5);
  EXPECT_EQ(same.message, "");
  EXPECT_EQ(same.path, (root / "src/a.php").string());
  EXPECT_EQ(same.text, "<?php\r\n// caf\xC3\xA9\r\n");  // Windows-1252 read as such

  EXPECT_EQ(readSourceFile(root.string(), "/src/a.php", "").message, "");
  { std::ofstream(root / "src/a.php", std::ios::binary | std::ios::app) << "echo 1;"; }
  const SourceFile changed = readSourceFile(root.string(), "/src/a.php", md5);
  EXPECT_EQ(changed.message, "File is changed");
  EXPECT_EQ(changed.text, "");
  std::filesystem::remove(root / "src/a.php");
  EXPECT_EQ(readSourceFile(root.string(), "/src/a.php", md5).message, "File not found");
  // A directory exists at this path, but it is reported like a missing file.
  EXPECT_EQ(readSourceFile(root.string(), "/src", "").message, "File not found");
  // One slash joins root and path, whether both sides or neither bring one.
  EXPECT_EQ(sourcePath("/p/", "src/b.php"), "/p/src/b.php");
}

}  // namespace
}  // namespace qm::browse
