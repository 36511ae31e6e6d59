// Code validation with every rule switched on over the snapshot of a generated PHP tree:
//   code_validator_bench [--dir DIR] [--files 3000] [--mb 20] [--scales 1,2,4] [--runs 3]
// For each scale the tree has scale times the files and bytes; it is imported into SQLite,
// then each run loads the tables and columns the switched-on checks need into a fresh
// container and validates. Load and validation are timed apart; the medians of the runs are printed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/data_base.h"
#include "import/import_run.h"
#include "php_tree_generator.h"
#include "qm_version.h"
#include "rules/code_rule_spec.h"
#include "rules/code_rule_store_xml.h"
#include "rules/data_set_validation_result.h"
#include "rules/data_set_validation_rule.h"
#include "rules/php_code_validator.h"
#include "store/code_db_data.h"
#include "support/text.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every switch on; limits and options at their defaults (a limit of 0 would switch it off).
void switchEveryRuleOn(rules::DataSetValidationRule& configuration) {
  rules::loadDefaultCodeRules(configuration);
  rules::CodeRuleSpec spec;
  for (const auto& set : spec.ruleSetList()) {
    if (set->name == rules::CodeRuleSpec::kStructureSet) continue;
    for (const auto& rule : set->ruleList) {
      std::int32_t value = rule->defaultValue;
      if (rule->valueType == rules::CodeRuleValueType::CTBoolean) value = 1;
      if (value == 0) value = 2;
      configuration.setRuleValue(set->name, rule->name, value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "qm-code-validator-bench";
  size_t files = 3000, mb = 20;
  int runs = 3;
  std::vector<int> scales{1, 2, 4};
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--dir") dir = value;
    else if (arg == "--files") files = std::stoul(value);
    else if (arg == "--mb") mb = std::stoul(value);
    else if (arg == "--runs") runs = std::max(1, std::stoi(value));
    else if (arg == "--scales") {
      scales.clear();
      for (const std::string& s : text::split(value, ',')) scales.push_back(std::stoi(s));
    } else {
      std::fprintf(stderr, "usage: code_validator_bench [--dir DIR] [--files N] [--mb MB] "
                           "[--scales 1,2,4] [--runs N]\n");
      return 2;
    }
  }
  for (int scale : scales) {
    const fs::path root = dir / ("x" + std::to_string(scale));
    const fs::path tree = root / "tree";
    fs::remove_all(root);
    fs::create_directories(tree);
    bench::PhpTreeGenerator generator(42);
    auto stats = generator.writeTree(tree, files * scale, mb * scale * 1024 * 1024);

    db::DataBaseConfig config;
    config.storageDir = root.string();
    db::DataBase dataBase(config);
    import::ImportSettings settings;
    settings.dir = tree.string();
    settings.phpExtensions = {"php"};
    settings.programVersion = kProgramVersion;
    settings.databaseName = "bench";
    import::ImportRun(settings, dataBase).execute(import::ImportOptions{});
    dataBase.setDatabaseName("bench");

    rules::DataSetValidationRule configuration;
    switchEveryRuleOn(configuration);
    std::vector<double> loadTimes, validateTimes;
    int resultCount = 0;
    size_t tableCount = 0;
    for (int run = 0; run < runs; ++run) {
      store::SnapshotProjectInfo project;
      project.dataBaseName = "bench";
      store::CodeDbData codeData(dataBase, project);
      rules::DataSetValidationResult results;
      rules::PHPCodeValidator validator(codeData, configuration, results);
      auto start = std::chrono::steady_clock::now();
      const std::vector<rules::TableUse> needed = validator.requiredColumns();
      for (const rules::TableUse& table : needed)
        codeData.loadColumns(codeData.getDataSet(table.dataSetName), table.columns);
      loadTimes.push_back(secondsSince(start));
      start = std::chrono::steady_clock::now();
      validator.execute();
      validateTimes.push_back(secondsSince(start));
      resultCount = results.recordCount();
      tableCount = needed.size();
    }
    std::printf("x%d: %zu files, %.1f MB | %zu tables loaded in %.3fs | validation %.3fs | "
                "%d results (median of %d)\n",
                scale, stats.files, static_cast<double>(stats.bytes) / (1024.0 * 1024.0), tableCount,
                median(loadTimes), median(validateTimes), resultCount, runs);
    std::fflush(stdout);
  }
  return 0;
}
