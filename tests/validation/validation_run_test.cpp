/*
 * Runs the validation against a real snapshot: two small PHP files are written to a scratch
 * folder, imported into an SQLite store and read back as code data. Tests either execute a whole
 * run, or add results by hand and call the file check or the ignore list alone on them. Both ways
 * end in the same shared result set, which is read back as sorted findings with a file status and
 * an ignored mark. The import has to come before any change to the files or tables, because the
 * file check compares the disk with what was imported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "import/import_test_support.h"
#include "project/app_project.h"
#include "qm_version.h"
#include "rules/code_rule_store_xml.h"
#include "rules/data_set_validation_result.h"
#include "store/code_data_loader.h"
#include "store/code_db_data.h"
#include "support/text.h"
#include "validation/validation_run.h"

namespace qm::validation {
namespace {

using namespace qm::import::testing;

// A snapshot of two files in the embedded store, and a project over the same folder.
struct RunFixture : ::testing::Test {
  fs::path tmp = scratchDir("validation-run");
  fs::path root = tmp / "p";
  // Declared before codeData, which is built on this store's database, so that codeData is
  // destroyed first.
  std::unique_ptr<TestStore> store;
  std::unique_ptr<store::CodeDbData> codeData;
  project::AppProject project;
  rules::DataSetValidationResult results;

  void SetUp() override {
    // The lower-case class names are deliberate: each file yields one require_name_format finding,
    // which the run tests count on.
    writeFile(root / "src/Cart.php", "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nclass cart\n{\n}\n");
    writeFile(root / "src/Order.php", "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nclass order\n{\n}\n");
    store = std::make_unique<TestStore>(Store::Sqlite, tmp, "tsn-0000000001-p");
    // A fatal failure here makes the test framework skip the test body, so no test goes on to use
    // a null codeData.
    ASSERT_TRUE(runImport(store->db(), settingsFor(root, store->name(), 1), false).success);
    codeData = std::make_unique<store::CodeDbData>(
        store->db(), store::SnapshotProjectInfo{store->name(), {"php"}, kProgramVersion});
    project.setDir(root.string());
    // The root node has to exist before a test can hang further node definitions under it.
    project.dataSetNodeDef().createRoot();
    rules::loadDefaultCodeRules(project.dataSetValidationRule());
  }

  // Adds one finding as a validation step would. A fileId of 0 stands for a finding without a file
  // row, such as a folder, and nodeType then tells what kind of node is meant.
  void addResult(const std::string& file, std::int64_t fileId, const std::string& group, const std::string& rule,
                 const std::string& nodeType = {}) {
    results.add(group, rule, {}, 0, 1, "m", file, fileId);
    if (!nodeType.empty()) {
      // The edit applies to the current row, so it has to follow the add directly, while the
      // cursor is still on the new row.
      results.edit();
      results.fieldByName("node_type").setAsString(nodeType);
      results.post();
    }
  }

  // Flattens each finding to one string, for example "/src/Cart.php class/require_name_format ok
  // ignored", so that a single comparison covers order, status and ignore mark.
  std::vector<std::string> marks() {
    std::vector<std::string> v;
    for (const auto& f : ValidationRun::findings(results))
      v.push_back(f.fileName + " " + f.groupName + "/" + f.ruleName + " " + f.fileStatus + (f.isIgnored ? " ignored" : ""));
    return v;
  }
};

TEST_F(RunFixture, ARunReportsSortedFindingsAndMarksIgnoredOnes) {
  project.dataSetIgnore().add("/src/Order.php", "class", "require_name_format");
  project.dataSetIgnore().add("/src/cart.php", "class", "require_name_format");  // names compare exactly
  ValidationRun run(*codeData, project, results);
  std::atomic<bool> stop{false};
  ValidationOutcome outcome = run.execute({}, stop);
  EXPECT_EQ(outcome.status, ValidationStatus::Completed);
  EXPECT_FALSE(outcome.isSnapshotOutOfSync);
  std::vector<std::string> names;
  for (const auto& f : ValidationRun::findings(results))
    if (f.ruleName == "require_name_format") names.push_back(f.fileName + (f.isIgnored ? " ignored" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"/src/Cart.php", "/src/Order.php ignored"}));
}

// The flag is already set when execute begins, so the outcome must be Stopped and not Completed.
TEST_F(RunFixture, AStopFlagEndsTheRunAsStopped) {
  ValidationRun run(*codeData, project, results);
  std::atomic<bool> stop{true};
  EXPECT_EQ(run.execute({}, stop).status, ValidationStatus::Stopped);
}

TEST_F(RunFixture, DefinitionErrorsStopTheRunBeforeAnythingIsValidated) {
  project.dataSetNodeDef().addNodeDef("dir", 1, "[undefined]");
  addResult("/src/Cart.php", 1, "class", "block_stdclass");  // left over from an earlier run
  ValidationRun run(*codeData, project, results);
  std::atomic<bool> stop{false};
  ValidationOutcome outcome = run.execute({}, stop);
  EXPECT_EQ(outcome.status, ValidationStatus::DefinitionErrors);
  ASSERT_EQ(outcome.definitionErrors.size(), 1u);
  EXPECT_EQ(outcome.definitionErrors[0].path, "/root/[undefined]");
  EXPECT_EQ(outcome.definitionErrors[0].message, "Param [undefined] is not defined");
  // The broken definition is still in the project. With the structure validation off it no longer
  // matters, and the same run object completes.
  ValidationRunOptions codeOnly;
  codeOnly.validateStructure = false;
  EXPECT_EQ(run.execute(codeOnly, stop).status, ValidationStatus::Completed);
}

TEST_F(RunFixture, CodeTablesAreReadInPartAndAreReadWholeAgainAfterTheRun) {
  ValidationRun run(*codeData, project, results);
  bool classInPart = false;
  for (const auto& table : run.requiredColumns({})) {
    // The structure validation reads these whole.
    if (table.dataSetName == "DataSetNode" || table.dataSetName == "DataSetFile") {
      EXPECT_TRUE(table.columns.empty());
    }
    if (table.dataSetName == "DataSetClass") {
      // An empty column list means the whole table, so a partial read needs a list that is not
      // empty and is shorter than the table's field definitions.
      classInPart = !table.columns.empty() && table.columns.size() < codeData->getFieldDefs("DataSetClass").size();
    }
  }
  EXPECT_TRUE(classInPart);

  std::atomic<bool> stop{false};
  ASSERT_EQ(run.execute({}, stop).status, ValidationStatus::Completed);
  // Fetched without the load argument, to see the state the run left behind: no rows, and no
  // record of left-out columns that could pass for a full load.
  store::DataSetBase& classes = codeData->getDataSet("DataSetClass");
  EXPECT_FALSE(classes.isLoaded);
  EXPECT_FALSE(classes.hasColumnsLeftOut);
  EXPECT_EQ(classes.totalRowCount(), 0);
  // A later reader gets every column, such as the namespace that no check reads.
  store::DataSetBase& whole = codeData->getDataSet("DataSetClass", true);
  ASSERT_EQ(whole.totalRowCount(), 2);
  const int nameSpace = whole.fieldIndex("namespace");
  for (RowId row = 0; row < whole.rowLimit(); ++row) EXPECT_EQ(whole.textAt(row, nameSpace), "Shop");
}

TEST_F(RunFixture, TheFileCheckComparesDigestsAndFolders) {
  std::int64_t cart = 0, order = 0;
  {
    store::DataSetBase& files = codeData->getDataSet("DataSetFile", true);
    // With exactly two files in the snapshot, whatever is not Cart.php must be Order.php. The loop
    // leaves the cursor at the end, hence the second first() before the search, which needs no end
    // check because the id came from this same table.
    for (files.first(); !files.eof(); files.next())
      (files.fieldByName("name").asString() == "/src/Cart.php" ? cart : order) = files.fieldByName("id").asInteger();
    // A digest stored in upper case still matches.
    files.first();
    while (files.fieldByName("id").asInteger() != cart) files.next();
    files.edit();
    files.fieldByName("md5").setAsString(text::toUpperAscii(files.fieldByName("md5").asString()));
    files.post();
  }
  addResult("/src/Cart.php", cart, "class", "require_name_format");
  addResult("/src/Order.php", order, "class", "require_name_format");
  addResult("/src/Order.php", order, "file", "require_file_type_check");
  // Two folder findings without a file id: /src exists under the root and stays ok, while /gone
  // does not and becomes not found.
  addResult("/src", 0, "structure", "node_definition_not_found", "dir");
  addResult("/gone", 0, "structure", "node_definition_not_found", "dir");
  addResult("/src/Missing", 0, "structure", "required_node_not_found", "class");  // no file: not checked
  // Rewritten after the import, so the digest on disk no longer matches the stored one. Both
  // Order.php findings must turn to changed, not just the first.
  writeFile(root / "src/Order.php", "<?php\n// changed\n");
  std::atomic<bool> stop{false};
  EXPECT_TRUE(ValidationRun::checkFiles(*codeData, root.string(), results, {}, stop));
  EXPECT_EQ(marks(), (std::vector<std::string>{
                         "/gone structure/node_definition_not_found not found",
                         "/src structure/node_definition_not_found ok",
                         "/src/Cart.php class/require_name_format ok",
                         "/src/Missing structure/required_node_not_found ok",
                         "/src/Order.php class/require_name_format changed",
                         "/src/Order.php file/require_file_type_check changed",
                     }));
  // The snapshot still holds the row and digest for Cart.php, but the file has left the disk, so
  // the status is not found and not changed. Emptying the results first keeps the earlier statuses
  // out of the comparison.
  fs::remove(root / "src/Cart.php");
  results.emptyDataSet();
  addResult("/src/Cart.php", cart, "class", "require_name_format");
  EXPECT_TRUE(ValidationRun::checkFiles(*codeData, root.string(), results, {}, stop));
  EXPECT_EQ(marks(), (std::vector<std::string>{"/src/Cart.php class/require_name_format not found"}));
}

// An entry matches on file, group and rule together: the duplicate print findings in Cart.php are
// both marked, while another rule in that file and the same rule in Order.php stay as they are.
TEST_F(RunFixture, TheIgnoreListMarksEveryLineOfAFileAndRule) {
  addResult("/src/Cart.php", 1, "other", "block_print_statements");
  addResult("/src/Cart.php", 1, "other", "block_print_statements");
  addResult("/src/Cart.php", 1, "other", "block_debug_statements");
  addResult("/src/Order.php", 2, "other", "block_print_statements");
  project.dataSetIgnore().add("/src/Cart.php", "other", "block_print_statements");
  // An entry that matches no result is harmless and adds no finding.
  project.dataSetIgnore().add("/src/Gone.php", "other", "block_print_statements");
  EXPECT_EQ(ValidationRun::applyIgnoreList(project.dataSetIgnore(), results), 2);
  EXPECT_EQ(marks(), (std::vector<std::string>{"/src/Cart.php other/block_debug_statements ok",
                                              "/src/Cart.php other/block_print_statements ok ignored",
                                              "/src/Cart.php other/block_print_statements ok ignored",
                                              "/src/Order.php other/block_print_statements ok"}));
}

}  // namespace
}  // namespace qm::validation
