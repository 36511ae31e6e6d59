#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "import/cli_runner.h"
#include "import/import_test_support.h"

namespace qm::cli::testing {

namespace fs = std::filesystem;
using qm::import::testing::CliRun;
using qm::import::testing::readWholeFile;
using qm::import::testing::runCli;
using qm::import::testing::scratchDir;
using qm::import::testing::writeFile;

// A project of two files: Cart.php breaks three rules of the default configuration (class
// name format, file and type name, echo), Clean.php none.
inline fs::path writeSmallProject(const fs::path& dir) {
  writeFile(dir / "src/Cart.php",
            "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nclass cart\n{\n    public function total(): int\n"
            "    {\n        echo \"x\";\n        return 1;\n    }\n}\n");
  writeFile(dir / "src/Clean.php", "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nclass Clean\n{\n}\n");
  return dir;
}

// What the default rules report for writeSmallProject, as the text report shows it.
inline const char* kSmallProjectText =
    "src/Cart.php\n"
    "  7:1  Class: Require name format: class cart is not formatted as PascalCase\n"
    "  7:1  File: Require file name and type name check: Class cart <> filename\n"
    "  11:9  Other: Block print and echo statements: echo\n"
    "\n"
    "3 results in 1 file, 0 ignored\n";

// A copy of examples/shop as shipped, with its project files (.code/*.xml) and nothing a
// manual run may have left beside them.
inline fs::path copyShopWithProject(const fs::path& into) {
  fs::path shop = into / "shop";
  fs::copy(fs::path(QM_SOURCE_DIR) / "examples/shop", shop, fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(shop / ".code"))
    if (entry.path().extension() != ".xml") fs::remove_all(entry.path());
  return shop;
}

// Replaces the first `from` in a file by `to`.
inline void editFile(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = readWholeFile(path);
  size_t pos = text.find(from);
  ASSERT_NE(pos, std::string::npos) << from;
  text.replace(pos, from.size(), to);
  writeFile(path, text);
}

}  // namespace qm::cli::testing
