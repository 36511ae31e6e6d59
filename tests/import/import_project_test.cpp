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

// A saved project at <scratch>/proj with a vendor folder and settings of its own.
class SavedProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "proj/lib/ext");
    project_.setDir((tmp_ / "proj").string());
    project_.vendorDirs = "/lib/ext";
    project_.phpExtensions = "inc";
    project_.maxFileSize = 64;
    ASSERT_EQ(project_.saveProject(), "");
  }

  fs::path tmp_ = scratchDir("open-project");
  qm::project::AppProject project_;
  ImportProject opened_;
};

// A relative path with "." and ".." parts and a trailing "/" names the same root.
TEST_F(SavedProjectTest, ARelativePathWithDotPartsOpensTheSameRoot) {
  fs::path cwd = fs::current_path();
  fs::current_path(tmp_ / "proj/lib");
  std::string message = openImportProject("../lib/../", (tmp_ / "none.ini").string(), opened_);
  fs::current_path(cwd);
  ASSERT_EQ(message, "");
  EXPECT_EQ(opened_.dir, (tmp_ / "proj").string());
}

TEST_F(SavedProjectTest, TheOpenedProjectCarriesItsSettingsAndItsEmbeddedStore) {
  ASSERT_EQ(openImportProject((tmp_ / "proj").string(), (tmp_ / "none.ini").string(), opened_), "");
  EXPECT_EQ(opened_.settings.dir, opened_.dir);
  EXPECT_EQ(opened_.settings.vendorDirs, "/lib/ext");
  EXPECT_EQ(opened_.settings.phpExtensions, (std::vector<std::string>{"php", "inc"}));
  EXPECT_EQ(opened_.settings.maxFileSizeKb, 64);
  EXPECT_EQ(opened_.settings.databaseName, project_.dataBaseName());
  EXPECT_TRUE(opened_.dbConfig.isEmbedded());
  EXPECT_EQ(opened_.dbConfig.storageDir, (tmp_ / "proj/.code").string());
}

TEST_F(SavedProjectTest, OtherFoldersAreRefusedWithTheReason) {
  const struct {
    fs::path dir;
    std::string message;
  } cases[] = {
      {tmp_ / "proj/lib",
       (tmp_ / "proj/lib").string() +
           " is not a project (no .code folder); run \"quillmark init\" or \"quillmark check\" first"},
      {tmp_ / "gone", "Project directory not found: " + (tmp_ / "gone").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(openImportProject(c.dir.string(), {}, opened_), c.message) << c.dir;
}
