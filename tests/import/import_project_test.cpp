/*
 * Covers opening a saved project for import: which extensions are read, how a path becomes the
 * project root, which settings and store come with it, and when opening is refused.
 * openImportProject returns an empty string on success and the reason otherwise, and fills its
 * last argument. The fixture saves a real project first; the later tests write project.xml by
 * hand, and for damaged files also run the import command.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "common/scratch_files.h"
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
  // php comes first whatever the setting says. Entries are split at line ends and lose surrounding
  // blanks and leading dots; blank lines and repeats are dropped, so the second case keeps inc
  // once and php once.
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
    // Makes proj along with the vendor folder, so it exists before saveProject is called.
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
  // The working directory belongs to the whole process, so it is put back before the assertion,
  // which would leave the test early on a failure.
  fs::current_path(cwd);
  ASSERT_EQ(message, "");
  EXPECT_EQ(opened_.dir, (tmp_ / "proj").string());
}

TEST_F(SavedProjectTest, TheOpenedProjectCarriesItsSettingsAndItsEmbeddedStore) {
  // none.ini is not created here; the store is then the embedded one in the project's own .code
  // folder.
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
  // lib lies inside a project but has no .code folder itself, and the project above it is not
  // taken instead. A folder that does not exist gets a message of its own.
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

// A project.xml without a complete project element is reported, and left as it is for the user
// to mend: neither opening the project nor an import through the command writes over it.
TEST(ImportProjectTest, ADamagedProjectFileIsAnErrorAndIsNeverOverwritten) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut off", "<project>\r\n  <database_name>tsn-0123456789-shop</database_name>\r\n  <vendor_d"},
      {"no end tag", "<project>\r\n  <database_name>tsn-0123456789-shop</database_name>\r\n"},
      {"cut off after an empty element", "<project>\r\n  <vendor_dirs/>\r\n  <database_na"},
      {"another element", "<settings>\r\n  <database_name>tsn-0123456789-shop</database_name>\r\n</settings>\r\n"},
      {"end tag only", "</project>\r\n"},
      {"binary", std::string("\0\xff\xfe<proj", 9)},
  };
  fs::path tmp = scratchDir("damaged-project");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so nothing an earlier case left in .code can affect it.
    const fs::path dir = tmp / std::to_string(++n) / "proj";
    const fs::path file = dir / ".code/project.xml";
    writeFile(dir / "a.php", "<?php\nclass A {}\n");
    writeFile(file, c.bytes);
    const std::string error = "Error reading file: " + file.string();

    ImportProject opened;
    const std::string message = openImportProject(dir.string(), (tmp / "none.ini").string(), opened);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; what follows the file name is left open.
    EXPECT_EQ(message.rfind(error, 0), 0u) << message;
    EXPECT_EQ(qm::testing::readBytes(file), c.bytes);

    // The command has to fail as well, even with --yes, and leave the bytes alone.
    CliRun run = runCli({"import", dir.string(), "--yes"}, dir.parent_path() / "cli");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
    EXPECT_EQ(qm::testing::readBytes(file), c.bytes);
    // project.xml is still the one entry in .code: no store was created beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / ".code"), fs::directory_iterator()), 1);
  }
}

// A complete element opens, in any case of its tag and however empty.
TEST(ImportProjectTest, ACompleteProjectElementOpens) {
  // The first two hold no settings at all, which does not keep a project from opening.
  const std::string cases[] = {
      "<project/>",
      "<project vendor=\"x\" />\r\n",
      "<PROJECT>\r\n  <vendor_dirs/>\r\n  <database_name>tsn-0123456789-proj</database_name>\r\n</Project>\r\n",
  };
  fs::path tmp = scratchDir("complete-project");
  int n = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    const fs::path dir = tmp / std::to_string(++n) / "proj";
    writeFile(dir / ".code/project.xml", bytes);
    ImportProject opened;
    EXPECT_EQ(openImportProject(dir.string(), (tmp / "none.ini").string(), opened), "");
    EXPECT_EQ(opened.dir, dir.string());
  }
}
