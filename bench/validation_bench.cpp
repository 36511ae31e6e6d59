// Validation of a generated PHP tree's snapshot (embedded store), at 1x, 2x and 4x the tree:
//   validation_bench [--dir DIR] [--files 3000] [--mb 20] [--scales 1,2,4] [--keep 1] [--reuse 1]
//                    [--load-only N]
// (--keep 1 leaves the trees with their project files in DIR, for timing the command itself;
// --reuse 1 takes a tree and snapshot kept that way instead of writing and importing anew;
// --load-only N only loads the tables the checks need, N times, for profiling the load, from
// a kept tree when there is one.)
// Per scale: the load of the tables the checks need, code validation with every rule switched
// on plus structure validation against a definition of a few dozen nodes (one thread), the
// file-change check, and the whole check after an update that finds nothing changed (update,
// validation and report) on two cores.
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "db/data_base.h"
#include "import/import_console.h"
#include "import/import_run.h"
#include "php_tree_generator.h"
#include "project/app_project.h"
#include "qm_version.h"
#include "rules/code_rule_spec.h"
#include "rules/code_rule_store_xml.h"
#include "rules/data_set_validation_result.h"
#include "store/code_data_loader.h"
#include "store/code_db_data.h"
#include "structure/data_set_node_def.h"
#include "support/text.h"
#include "validation/report_writer.h"
#include "validation/validation_run.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Processor time of the calling thread: on a busy machine a steadier figure than the wall.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first `count` processors of those the bench was started on (taskset -c 4,5 runs it on 4
// and 5), so a run can be kept off busy cores.
void pinToCpus(int count) {
  static cpu_set_t started = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
    if (!CPU_ISSET(cpu, &started)) continue;
    CPU_SET(cpu, &chosen);
    --count;
  }
  sched_setaffinity(0, sizeof chosen, &chosen);
}

// Every rule on: switches at 1, limits and options at their default (or the first option).
void switchEveryRuleOn(rules::DataSetValidationRule& table) {
  rules::CodeRuleSpec spec;
  table.emptyDataSet();
  for (const auto& set : spec.ruleSetList()) {
    if (set->name == rules::CodeRuleSpec::kStructureSet) continue;
    for (const auto& rule : set->ruleList) {
      std::int32_t value = rule->defaultValue;
      if (rule->valueType == rules::CodeRuleValueType::CTBoolean) value = 1;
      if (value == 0 && rule->valueType == rules::CodeRuleValueType::CTIntRange) value = 10;
      if (value == 0 && rule->valueType == rules::CodeRuleValueType::CTOptionList) value = 2;
      table.setRuleValue(set->name, rule->name, value);
    }
  }
}

// A definition in the shape of the generated tree: src/Module<n>/Part<n>/<Type>.php with its
// types and members, about three dozen nodes, and a required docs folder that is missing.
void writeDefinition(project::AppProject& project) {
  auto& def = project.dataSetNodeDef();
  auto& params = project.dataSetNodeParam();
  def.createRoot();
  params.emptyDataSet();
  params.add("module", false, {});
  params.add("part", false, {});
  int src = def.addNodeDef("dir", 1, "src");
  def.gotoId(def.addNodeDef("dir", 1, "docs"));
  def.edit();
  def.fieldByName("is_required").setAsBoolean(true);
  def.post();
  int module = def.addNodeDef("dir", src, "Module[module]");
  int part = def.addNodeDef("dir", module, "Part[part]");
  int file = def.addNodeDef("file", part, "[+].php");
  for (const char* type : {"class", "interface", "trait", "enum"}) {
    int t = def.addNodeDef(type, file, "[+]");
    for (const char* member : {"method", "property", "const", "extends", "use_interface", "use_trait"}) {
      if (std::string(type) == "enum" && std::string(member) == "property") continue;
      def.addNodeDef(member, t, "[*]");
    }
  }
  def.addNodeDef("function", file, "[*]");
  def.addNodeDef("const", file, "[*]");
  def.setParentIds();
  def.sortDataSet();
}

struct Figures {
  double load = 0, validate = 0, fileCheck = 0, checkWall = 0;
  size_t results = 0, structureResults = 0, files = 0;
  double mb = 0;
};

// The PHP files of a kept tree, counted again.
void countTree(const fs::path& tree, Figures& f) {
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".php") continue;
    ++f.files;
    f.mb += static_cast<double>(entry.file_size()) / (1024.0 * 1024.0);
  }
}

Figures runScale(const fs::path& base, size_t files, size_t mb, int scale, bool keep, bool reuse, int loadOnly) {
  fs::path tree = base / ("tree-x" + std::to_string(scale));
  reuse = reuse && fs::exists(tree / ".code" / "project.xml");
  Figures f;
  if (reuse) {
    countTree(tree, f);
  } else {
    fs::remove_all(tree);
    fs::create_directories(tree);
    bench::PhpTreeGenerator generator(1);
    auto t = generator.writeTree(tree, files * scale, mb * scale * 1024 * 1024);
    f.files = t.files;
    f.mb = static_cast<double>(t.bytes) / (1024.0 * 1024.0);
  }

  project::AppProject project;
  project.setDir(tree.string());
  if (reuse) {
    std::string problem = project.loadProject();
    if (!problem.empty()) throw std::runtime_error(problem);
  } else {
    project.setDataBaseName(project.createDataBaseName());
    project.saveProject();
  }
  switchEveryRuleOn(project.dataSetValidationRule());
  writeDefinition(project);
  if (!reuse) {
    // Saved too, so that a kept tree can be checked with the quillmark command itself.
    project.saveValidationConfig();
    project.saveStructure();
  }

  db::DataBaseConfig config;
  config.storageDir = project.getStorageDir();
  config.dataBaseName = project.dataBaseName();
  db::DataBase db(config);
  db.connect();
  import::ImportSettings settings;
  settings.dir = tree.string();
  settings.phpExtensions = {"php"};
  settings.programVersion = kProgramVersion;
  settings.databaseName = project.dataBaseName();
  settings.maxFileSizeKb = 100000;
  std::atomic<bool> stop{false};
  if (!reuse) {
    import::ImportRun run(settings, db);
    if (!run.execute(import::ImportOptions{}).success) throw std::runtime_error("import failed");
  }

  store::SnapshotProjectInfo info{project.dataBaseName(), {"php"}, kProgramVersion};
  if (loadOnly > 0) {
    pinToCpus(1);
    for (int i = 0; i < loadOnly; ++i) {
      auto start = Clock::now();
      const double cpuStart = threadCpuSeconds();
      store::CodeDbData codeData(db, info);
      rules::DataSetValidationResult results;
      validation::ValidationRun run(codeData, project, results);
      store::CodeDataLoader loader(codeData);
      loader.executeColumns(run.requiredColumns({}));
      std::printf("x%d: load %.3fs (1 core, %.3fs processor time)\n", scale, since(start), threadCpuSeconds() - cpuStart);
    }
    return {};
  }
  if (std::getenv("QM_BENCH_TABLE_TIMES")) {
    // Where the load goes: each table the run needs, read alone.
    store::CodeDbData codeData(db, info);
    rules::DataSetValidationResult results;
    validation::ValidationRun run(codeData, project, results);
    for (const auto& table : run.requiredColumns({})) {
      auto start = Clock::now();
      store::CodeDataLoader loader(codeData);
      loader.executeColumns({table});
      const std::string& name = table.dataSetName;
      size_t columns = table.columns.empty() ? codeData.getDataSet(name).fieldDefs().size() : table.columns.size();
      std::printf("  %-28s %8d rows %3zu columns %.3fs\n", name.c_str(), codeData.getDataSet(name).totalRowCount(),
                  columns, since(start));
    }
  }
  {
    // One core: load and validation as a front end runs them.
    pinToCpus(1);
    store::CodeDbData codeData(db, info);
    rules::DataSetValidationResult results;
    validation::ValidationRun run(codeData, project, results);
    auto outcome = run.execute({}, stop);
    if (outcome.status != validation::ValidationStatus::Completed) throw std::runtime_error("validation failed");
    f.load = outcome.loadSeconds;
    f.validate = outcome.validateSeconds;
    f.fileCheck = outcome.fileCheckSeconds;
    for (const auto& finding : validation::ValidationRun::findings(results)) {
      ++f.results;
      if (finding.groupName == "structure") {
        ++f.structureResults;
        if (std::getenv("QM_BENCH_SHOW_STRUCTURE")) std::printf("  %s %s %s\n", finding.ruleName.c_str(), finding.fileName.c_str(), finding.msg.c_str());
      }
    }
  }
  {
    // The whole check on two cores: an update that finds nothing, validation, the report.
    pinToCpus(2);
    auto start = Clock::now();
    import::ImportRun update(settings, db);
    import::ImportOptions updateOptions;
    updateOptions.mode = import::ImportMode::Update;
    updateOptions.jobs = 2;
    if (!update.execute(updateOptions).success) throw std::runtime_error("update failed");
    store::CodeDbData codeData(db, info);
    rules::DataSetValidationResult results;
    validation::ValidationRun run(codeData, project, results);
    validation::ValidationRunOptions options;
    options.loadConnections = 2;  // as the command on two cores
    run.execute(options, stop);
    rules::CodeRuleSpec spec;
    validation::ReportContext context;
    context.spec = &spec;
    std::ostringstream out;
    validation::writeReport(validation::ReportFormat::Text, validation::ValidationRun::findings(results), context, out);
    f.checkWall = since(start);
  }
  if (!keep) fs::remove_all(tree);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = fs::temp_directory_path() / "qm-validation-bench";
  size_t files = 3000, mb = 20;
  std::string scales = "1,2,4";
  bool keep = false, reuse = false;
  int loadOnly = 0;
  const char* usage =
      "usage: validation_bench [--dir DIR] [--files N] [--mb MB] [--scales 1,2,4] [--keep 1] [--reuse 1]\n"
      "                       [--load-only N]\n";
  if (argc % 2 == 0) {
    std::cerr << usage;
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--dir") base = value;
    else if (arg == "--files") files = std::stoul(value);
    else if (arg == "--mb") mb = std::stoul(value);
    else if (arg == "--scales") scales = value;
    else if (arg == "--keep") keep = value == "1";
    else if (arg == "--reuse") reuse = value == "1";
    else if (arg == "--load-only") loadOnly = std::stoi(value);
    else {
      std::cerr << usage;
      return 2;
    }
  }
  fs::create_directories(base);
  for (const auto& s : text::split(scales, ',')) {
    int scale = std::stoi(s);
    Figures f = runScale(base, files, mb, scale, keep || reuse || loadOnly > 0, reuse || loadOnly > 0, loadOnly);
    if (loadOnly > 0) continue;
    std::printf("x%d: %zu files %.1f MB | load %.3fs | code+structure validation %.3fs (1 core) | file check %.3fs | "
                "%zu results (%zu structure) | check after no-change update %.3fs (2 cores) | peak RSS %.0f MB\n",
                scale, f.files, f.mb, f.load, f.validate, f.fileCheck, f.results, f.structureResults, f.checkWall,
                static_cast<double>(import::peakRssBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);
  }
  return 0;
}
