#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "db/data_base.h"
#include "import/import_run.h"
#include "qm_version.h"
#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"
#include "rules/data_set_validation_rule.h"
#include "rules/php_code_validator.h"
#include "store/code_db_data.h"

namespace qm::rules::testing {

namespace fs = std::filesystem;

using ::qm::testing::Store;

inline fs::path scratchDir(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  fs::path dir = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) / "rules" /
                 (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> readLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

// Every catalogue rule outside "structure" at 0, then the given values.
inline void configure(DataSetValidationRule& rules, const std::vector<std::string>& settings) {
  CodeRuleSpec spec;
  for (const auto& set : spec.ruleSetList()) {
    if (set->name == CodeRuleSpec::kStructureSet) continue;
    for (const auto& rule : set->ruleList) rules.setRuleValue(set->name, rule->name, 0);
  }
  for (const std::string& line : settings) {
    std::istringstream in(line);
    std::string group, rule;
    int value = 0;
    in >> group >> rule >> value;
    ASSERT_TRUE(spec.getRule(group, rule)) << "unknown rule in settings: " << line;
    rules.setRuleValue(group, rule, value);
  }
}

// One result as the fixtures list it: "set/rule | file:line:column | message", with CR and
// LF in the message written as \r and \n.
inline std::vector<std::string> resultLines(DataSetValidationResult& results) {
  std::vector<std::string> lines;
  for (RowId row = 0; row < results.rowLimit(); ++row) {
    if (!results.rowExists(row)) continue;
    auto text = [&](const char* field) {
      return std::string(results.textAt(row, results.fieldIndex(field)));
    };
    auto number = [&](const char* field) {
      return std::to_string(results.integerAt(row, results.fieldIndex(field)));
    };
    std::string msg;
    for (char c : text("msg")) {
      if (c == '\r') msg += "\\r";
      else if (c == '\n') msg += "\\n";
      else msg += c;
    }
    lines.push_back(text("group_name") + "/" + text("rule_name") + " | " + text("file_name") + ":" +
                    number("line_nr") + ":" + number("char_nr") + " | " + msg);
  }
  return lines;
}

// A snapshot of a PHP tree in a database of the test's own, in either store, with its
// container.
class FixtureSnapshot {
 public:
  FixtureSnapshot(Store store, const fs::path& projectDir, const fs::path& storageDir,
                  const std::string& name)
      : store_(store, storageDir, name) {
    import::ImportSettings settings;
    settings.dir = projectDir.string();
    settings.phpExtensions = {"php"};
    settings.programVersion = kProgramVersion;
    settings.databaseName = name;
    import::ImportRun run(settings, store_.db());
    import::ImportOptions options;
    options.jobs = 1;
    run.execute(options);
    store_.db().setDatabaseName(name);
    store::SnapshotProjectInfo project;
    project.dataBaseName = name;
    project.programVersion = kProgramVersion;
    codeData_ = std::make_unique<store::CodeDbData>(store_.db(), project);
  }
  ~FixtureSnapshot() { codeData_.reset(); }

  store::CodeDbData& codeData() { return *codeData_; }
  db::DataBase& db() { return store_.db(); }

 private:
  ::qm::testing::TestStore store_;
  std::unique_ptr<store::CodeDbData> codeData_;
};

// The fixture folder of a rule family: its PHP tree, settings.txt (one "set rule value" a
// line) and expected.txt (one result line each, in the order the validator writes them).
inline fs::path familyFixture(const std::string& family) {
  return fs::path(QM_FIXTURES_DIR) / "rules" / family;
}

// How the tables reach the container: read whole by the checks, or read beforehand with
// only the columns the switched-on checks name.
enum class Load { Whole, RequiredColumns };

// Imports the family's tree, runs the validator with its settings and returns the results.
inline std::vector<std::string> validateFamily(Store store, const std::string& family,
                                               Load load = Load::Whole) {
  const fs::path scratch = scratchDir(family + (store == Store::MySql ? "-mysql" : ""));
  const fs::path project = scratch / "project";
  fs::copy(familyFixture(family) / "tree", project, fs::copy_options::recursive);
  std::string dbName = "qm_rules_" + family + "_" + std::to_string(::getpid());
  FixtureSnapshot snapshot(store, project, scratch, dbName);
  DataSetValidationRule rules;
  configure(rules, readLines(familyFixture(family) / "settings.txt"));
  DataSetValidationResult results;
  PHPCodeValidator validator(snapshot.codeData(), rules, results);
  if (load == Load::RequiredColumns) {
    for (const TableUse& table : validator.requiredColumns())
      snapshot.codeData().loadColumns(snapshot.codeData().getDataSet(table.dataSetName),
                                      table.columns);
  }
  validator.execute();
  return resultLines(results);
}

// Lists every difference, not only the first: lines missing, lines not expected, and the
// whole actual list when the order alone differs.
inline ::testing::AssertionResult sameResults(const std::vector<std::string>& expected,
                                              const std::vector<std::string>& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  auto result = ::testing::AssertionFailure();
  std::vector<std::string> e = expected, a = actual;
  std::sort(e.begin(), e.end());
  std::sort(a.begin(), a.end());
  std::vector<std::string> missing, unexpected;
  std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(missing));
  std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(unexpected));
  for (const auto& line : missing) result << "\n  missing:    " << line;
  for (const auto& line : unexpected) result << "\n  unexpected: " << line;
  if (missing.empty() && unexpected.empty()) result << "\n  same results in another order";
  result << "\n  actual results:";
  for (const auto& line : actual) result << "\n    " << line;
  return result;
}

}  // namespace qm::rules::testing
