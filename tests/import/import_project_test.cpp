#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/import_project.h"
#include "import_test_support.h"
#include "project/app_project.h"

using namespace qm::import;
using namespace qm::import::testing;

TEST(ImportProjectTest, ExtensionsArePhpAndTheProjectsFurtherOnes) {
  struct Case {
    std::string setting;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {"php"}},
      {"inc\r\n .module \r\n\r\nphp\r\n.inc", {"php", "inc", "module"}},
      {"..phtml\n", {"php", "phtml"}},
  };
  for (const auto& c : cases) EXPECT_EQ(importExtensions(c.setting), c.expected) << c.setting;
}

TEST(ImportProjectTest, OpensAProjectWithItsSettingsAndRefusesOtherFolders) {
  fs::path tmp = scratchDir("open-project");
  fs::create_directories(tmp / "proj/lib/ext");
  qm::project::AppProject project;
  project.setDir((tmp / "proj").string());
  project.vendorDirs = "/lib/ext";
  project.phpExtensions = "inc";
  project.maxFileSize = 64;
  ASSERT_EQ(project.saveProject(), "");

  ImportProject opened;
  // A relative path with "." and ".." parts and a trailing "/" names the same root.
  fs::path cwd = fs::current_path();
  fs::current_path(tmp / "proj/lib");
  std::string message = openImportProject("../lib/../", (tmp / "none.ini").string(), opened);
  fs::current_path(cwd);
  ASSERT_EQ(message, "");
  EXPECT_EQ(opened.dir, (tmp / "proj").string());
  EXPECT_EQ(opened.settings.dir, opened.dir);
  EXPECT_EQ(opened.settings.vendorDirs, "/lib/ext");
  EXPECT_EQ(opened.settings.phpExtensions, (std::vector<std::string>{"php", "inc"}));
  EXPECT_EQ(opened.settings.maxFileSizeKb, 64);
  EXPECT_EQ(opened.settings.databaseName, project.dataBaseName());
  EXPECT_TRUE(opened.dbConfig.isEmbedded());
  EXPECT_EQ(opened.dbConfig.storageDir, (tmp / "proj/.code").string());

  EXPECT_EQ(openImportProject((tmp / "proj/lib").string(), {}, opened),
            (tmp / "proj/lib").string() +
                " is not a project (no .code folder); run \"quillmark init\" or \"quillmark check\" first");
  EXPECT_EQ(openImportProject((tmp / "gone").string(), {}, opened),
            "Project directory not found: " + (tmp / "gone").string());
}
