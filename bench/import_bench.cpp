// Full import of a generated PHP tree, then three updates: with nothing changed, after touching
// one file and after touching 1% of the files; into SQLite and into a MariaDB server:
//   import_bench [--dir DIR] [--files 3000] [--mb 20] [--rejected 0] [--stores sqlite,mysql] [--jobs 1,0]
//                [--runs 1] [--keep 1]
// --rejected N adds N files the import rejects (parse errors), as real trees have templates and
// broken files. --keep 1 leaves the generated tree in DIR/tree, for timing the command itself
// (--stores none runs no import).
// The server comes from QM_TEST_MYSQL_HOST/PORT/USER/PASSWORD (source /tmp/qm-mysql.env).
// Each run is a child process of its own, so its peak memory is its own. Jobs 0 = one per core
// the process may run on (taskset counts). With several runs, the medians follow the runs.
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "db/data_base.h"
#include "import/import_console.h"
#include "import/import_run.h"
#include "php_tree_generator.h"
#include "qm_version.h"
#include "support/text.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

db::DataBaseConfig configFor(const std::string& store, const fs::path& storage) {
  db::DataBaseConfig config;
  config.storageDir = storage.string();
  if (store == "mysql") {
    config.host = env("QM_TEST_MYSQL_HOST");
    config.port = std::atoi(env("QM_TEST_MYSQL_PORT").c_str());
    config.userName = env("QM_TEST_MYSQL_USER");
    config.password = env("QM_TEST_MYSQL_PASSWORD");
  }
  return config;
}

double seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

// The figures the median line shows: wall, then the phases as printRun names them.
using Figures = std::array<double, 7>;

Figures figuresOf(const import::ImportResult& r, double wallSeconds) {
  const auto& s = r.stats;
  return {wallSeconds,
          seconds(s.timeInMsReadingFiles),
          seconds(s.timeInMsImportFiles),
          seconds(s.timeInMsIndexes),
          seconds(s.timeInMsNodeTree),
          seconds(s.timeInMsBuildingDpc - s.timeInMsIndexes - s.timeInMsNodeTree),
          seconds(s.timeInMsCalculatingDpcCount)};
}

void printMedian(const std::string& label, std::vector<Figures> runs) {
  if (runs.size() < 2) return;
  Figures median{};
  for (size_t f = 0; f < median.size(); ++f) {
    std::vector<double> values;
    for (const auto& r : runs) values.push_back(r[f]);
    std::sort(values.begin(), values.end());
    median[f] = values[values.size() / 2];
  }
  std::printf("%-22s median of %zu: wall %.2fs | find %.2fs parse+write %.2fs dir totals %.2fs tree+indexes %.2fs "
              "dpc %.2fs counts %.2fs\n",
              label.c_str(), runs.size(), median[0], median[1], median[2], median[3], median[4], median[5], median[6]);
  std::fflush(stdout);
}

void printRun(const std::string& label, const import::ImportResult& r, double wallSeconds) {
  const auto& s = r.stats;
  std::int64_t rows = 0;
  for (const auto& [t, n] : s.rowsWritten) rows += n;
  double mb = static_cast<double>(s.bytesRead) / (1024.0 * 1024.0);
  std::printf(
      "%-22s %s wall %.2fs | find %.2fs parse+write %.2fs dir totals %.2fs tree+indexes %.2fs dpc %.2fs counts %.2fs | "
      "%d files %.1f MB | %.0f files/s %.2f MB/s (file phase) | %lld rows %.0f rows/s | peak RSS %.1f MB\n",
      label.c_str(), r.success ? "ok" : ("FAILED: " + r.errorMsg).c_str(), wallSeconds,
      seconds(s.timeInMsReadingFiles), seconds(s.timeInMsImportFiles), seconds(s.timeInMsIndexes),
      seconds(s.timeInMsNodeTree), seconds(s.timeInMsBuildingDpc - s.timeInMsIndexes - s.timeInMsNodeTree),
      seconds(s.timeInMsCalculatingDpcCount), s.fileCount, mb,
      s.fileCount / std::max(0.001, seconds(s.timeInMsImportFiles)), mb / std::max(0.001, seconds(s.timeInMsImportFiles)),
      static_cast<long long>(rows), rows / std::max(0.001, wallSeconds),
      static_cast<double>(import::peakRssBytes()) / (1024.0 * 1024.0));
  std::fflush(stdout);
}

import::ImportResult runOnce(const std::string& store, const fs::path& tree, const fs::path& storage,
                             const std::string& dbName, int jobs, bool isUpdate, double& wall) {
  db::DataBase db(configFor(store, storage));
  import::ImportSettings settings;
  settings.dir = tree.string();
  settings.phpExtensions = {"php"};
  settings.programVersion = kProgramVersion;
  settings.databaseName = dbName;
  settings.maxFileSizeKb = 100000;
  import::ImportRun run(settings, db);
  import::ImportOptions options;
  options.mode = isUpdate ? import::ImportMode::Update : import::ImportMode::Full;
  options.jobs = jobs;
  auto t0 = std::chrono::steady_clock::now();
  auto result = run.execute(options);
  wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return result;
}

// The tree's PHP files in name order.
std::vector<fs::path> phpFiles(const fs::path& tree) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(tree))
    if (e.is_regular_file() && e.path().extension() == ".php") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

void touch(const fs::path& file) {
  std::ofstream(file, std::ios::app) << "\n// touched " << std::chrono::system_clock::now().time_since_epoch().count()
                                     << "\n";
}

// One file in the middle of the tree.
int touchOneFile(const fs::path& tree) {
  auto files = phpFiles(tree);
  if (files.empty()) return 0;
  touch(files[files.size() / 2]);
  return 1;
}

// Every hundredth file.
int touchOnePercent(const fs::path& tree) {
  auto files = phpFiles(tree);
  int touched = 0;
  for (size_t i = 0; i < files.size(); i += 100, ++touched) touch(files[i]);
  return touched;
}

// The runs of one configuration, in order.
const std::vector<std::string> kRunNames = {"full", "no change", "1 file", "1%"};

// One configuration in a child process per run: full import, then an update with nothing
// changed, after touching one file and after touching 1%. The figures come back through
// shared memory for the medians.
void runConfiguration(const std::string& store, const fs::path& base, const fs::path& tree, int jobs, int runs) {
  const int realJobs = jobs > 0 ? jobs : import::usableCoreCount();
  const std::string label = store + " jobs=" + std::to_string(realJobs);
  const size_t perRun = kRunNames.size();
  void* shared = ::mmap(nullptr, sizeof(Figures) * perRun * static_cast<size_t>(runs), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  auto* figures = static_cast<Figures*>(shared);
  std::vector<std::vector<Figures>> done(perRun);
  for (int run = 0; run < runs; ++run) {
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
      fs::path work = base / ("tree-" + store + "-" + std::to_string(jobs));
      fs::remove_all(work);
      fs::copy(tree, work, fs::copy_options::recursive);
      fs::path storage = base / ("store-" + store + "-" + std::to_string(jobs));
      fs::remove_all(storage);
      fs::create_directories(storage);
      std::string dbName = store == "mysql" ? "qm_h8_bench_" + std::to_string(jobs) : "tsn-00000000cc-bench";
      bool ok = true;
      for (size_t r = 0; r < perRun; ++r) {
        std::string name = kRunNames[r];
        if (r == 2) name += " (" + std::to_string(touchOneFile(work)) + ")";
        if (r == 3) name += " (" + std::to_string(touchOnePercent(work)) + ")";
        double wall = 0;
        auto result = runOnce(store, work, storage, dbName, jobs, r > 0, wall);
        printRun(label + " " + name, result, wall);
        figures[static_cast<size_t>(run) * perRun + r] = figuresOf(result, wall);
        ok = ok && result.success && (r == 0) == result.wasFull;
      }
      if (store == "mysql") {
        db::DataBase db(configFor(store, storage));
        if (db.connect()) db.execSql("DROP DATABASE IF EXISTS `" + dbName + "`");
      }
      fs::remove_all(work);
      fs::remove_all(storage);
      std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) continue;
    for (size_t r = 0; r < perRun; ++r) done[r].push_back(figures[static_cast<size_t>(run) * perRun + r]);
  }
  for (size_t r = 0; r < perRun; ++r) printMedian(label + " " + kRunNames[r], done[r]);
  ::munmap(shared, sizeof(Figures) * perRun * static_cast<size_t>(runs));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = fs::temp_directory_path() / "qm-import-bench";
  size_t files = 3000, mb = 20, rejected = 0;
  int runs = 1;
  bool keep = false;
  std::string stores = "sqlite,mysql", jobsList = "1,0";
  const char* usage =
      "usage: import_bench [--dir DIR] [--files N] [--mb MB] [--rejected N] [--stores sqlite,mysql] [--jobs 1,0] "
      "[--runs 1] [--keep 1]\n";
  if (argc % 2 == 0) {  // every option takes a value: a lone --help or a missing value
    std::cerr << usage;
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--dir") base = value;
    else if (arg == "--files") files = std::stoul(value);
    else if (arg == "--mb") mb = std::stoul(value);
    else if (arg == "--rejected") rejected = std::stoul(value);
    else if (arg == "--keep") keep = value == "1";
    else if (arg == "--stores") stores = value;
    else if (arg == "--jobs") jobsList = value;
    else if (arg == "--runs") runs = std::max(1, std::stoi(value));
    else {
      std::cerr << usage;
      return 2;
    }
  }
  fs::path tree = base / "tree";
  fs::remove_all(tree);
  fs::create_directories(tree);
  bench::PhpTreeGenerator generator(1);
  auto t = generator.writeTree(tree, files, mb * 1024 * 1024);
  // Rejected files of the tree's average size.
  size_t rejectedBytes = generator.writeRejectedFiles(tree, rejected, t.files ? t.bytes / t.files : 4096);
  std::printf("tree: %zu files, %zu directories, %.1f MB, %zu rejected files (%.1f MB), %d usable cores\n", t.files,
              t.directories, static_cast<double>(t.bytes) / (1024.0 * 1024.0), rejected,
              static_cast<double>(rejectedBytes) / (1024.0 * 1024.0), import::usableCoreCount());
  for (const auto& store : text::split(stores, ',')) {
    if (store == "none") continue;
    // Without a server the connection would silently be the embedded store.
    if (store == "mysql" && env("QM_TEST_MYSQL_HOST").empty()) {
      std::printf("mysql: skipped, QM_TEST_MYSQL_HOST is not set (source /tmp/qm-mysql.env)\n");
      continue;
    }
    for (const auto& jobs : text::split(jobsList, ',')) runConfiguration(store, base, tree, std::stoi(jobs), runs);
  }
  if (!keep) fs::remove_all(tree);
  return 0;
}
