// Runs one import and kills itself with SIGKILL at a chosen point of it, as a crash or the
// kill of an impatient user would end it.
//
//   qm_fault_child PROJECT_DIR DATABASE full|update PHASE INDEX [STORAGE_DIR]
//
// PHASE is find, parse, node, dpc or counts; INDEX is the progress index within the phase at
// which the kill comes (0: as the phase starts). Without STORAGE_DIR the snapshot is on the
// server that QM_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD name. Exits 0 when the run ended
// before the kill point, 1 when it failed.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/mysql_test_env.h"
#include "db/data_base.h"
#include "import/import_run.h"
#include "qm_version.h"

namespace {

using qm::import::ImportPhase;

bool phaseOf(const std::string& name, ImportPhase& phase) {
  if (name == "find") phase = ImportPhase::FindFiles;
  else if (name == "parse") phase = ImportPhase::ParseFiles;
  else if (name == "node") phase = ImportPhase::NodeTree;
  else if (name == "dpc") phase = ImportPhase::DpcRows;
  else if (name == "counts") phase = ImportPhase::DpcCounts;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ImportPhase killPhase{};
  if (argc < 6 || !phaseOf(argv[4], killPhase)) {
    std::cerr << "usage: qm_fault_child PROJECT_DIR DATABASE full|update PHASE INDEX [STORAGE_DIR]\n";
    return 2;
  }
  const int killIndex = std::atoi(argv[5]);
  qm::db::DataBaseConfig config;
  if (argc > 6) {
    config.storageDir = argv[6];
  } else if (auto server = qm::testing::mySqlTestServer()) {
    config = server->config();
  }
  qm::db::DataBase db(config);
  if (!db.connect()) {
    std::cerr << db.lastConnectError() << "\n";
    return 2;
  }
  qm::import::ImportSettings settings;
  settings.dir = argv[1];
  settings.phpExtensions = {"php"};
  settings.programVersion = qm::kProgramVersion;
  settings.databaseName = argv[2];
  qm::import::ImportRun run(settings, db);
  qm::import::ImportOptions options;
  options.mode = std::string(argv[3]) == "update" ? qm::import::ImportMode::Update : qm::import::ImportMode::Full;
  options.jobs = 2;
  auto killAt = [&](ImportPhase phase, int index) {
    if (phase == killPhase && index >= killIndex) std::raise(SIGKILL);
  };
  options.events.onStart = [&](ImportPhase phase, int) { killAt(phase, 0); };
  options.events.onProgress = [&](ImportPhase phase, int index, const std::string&) { killAt(phase, index); };
  qm::import::ImportResult result = run.execute(options);
  if (!result.success) std::cerr << result.errorMsg << "\n";
  return result.success ? 0 : 1;
}
