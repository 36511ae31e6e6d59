#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/import_cli.h"
#include "db/data_base.h"
#include "db/snapshot_lock.h"
#include "import/import_project.h"
#include "import/import_run.h"
#include "import/summary_data.h"
#include "import/summary_html_builder.h"

namespace qm::cli {

namespace {

struct SummaryOptions {
  std::string dir = ".";
  std::string html;
  std::string format = "text";
};

constexpr const char* kNoData = "No data found, click on button \"Create Snapshot\" to import the project data";

void printTable(const std::vector<import::SummaryRow>& rows) {
  std::printf("%-20s %10s %10s %10s\n", "Name", "Total", "Project", "Vendor");
  for (const auto& r : rows)
    std::printf("%-20s %10lld %10lld %10lld\n", r.name.c_str(), static_cast<long long>(r.tValue),
                static_cast<long long>(r.pValue), static_cast<long long>(r.vValue));
  std::fflush(stdout);
}

}  // namespace

int printSummary(const import::ImportProject& project, const std::string& format, const std::string& html) {
  db::DataBase db(project.dbConfig);
  if (!db.connect()) {
    std::cerr << "quillmark summary: Can't connect to server: " << db.lastConnectError() << "\n";
    return kExitUsage;
  }
  try {
    // The snapshot is read whole: never while an import changes it.
    db::SnapshotLock lock(project.dbConfig);
    if (!lock.tryLock(db::SnapshotLock::kReaderWait)) {
      std::cerr << "quillmark summary: " << db::SnapshotLock::kBusyMessage << "\n";
      return kExitUsage;
    }
    import::ImportRun run(project.settings, db);
    bool valid = run.hasValidSnapshot();
    if (!html.empty()) {
      auto data = import::loadSummaryPageData(db, project.settings.databaseName, valid);
      std::ofstream out(html, std::ios::binary | std::ios::trunc);
      out << import::SummaryHtmlBuilder(data).execute("sans-serif", 14);
      if (!out) {
        std::cerr << "quillmark summary: cannot write " << html << "\n";
        return kExitUsage;
      }
    }
    if (!valid) {
      std::cerr << kNoData << "\n";
      return kExitUsage;
    }
    auto rows = import::loadSummaryRows(db);
    if (format == "json") {
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      for (const auto& r : rows)
        out.push_back({{"name", r.name}, {"total", r.tValue}, {"project", r.pValue}, {"vendor", r.vValue}});
      std::cout << out.dump(2) << "\n";
    } else {
      printTable(rows);
    }
  } catch (const std::exception& e) {
    std::cerr << "quillmark summary: " << e.what() << "\n";
    return kExitUsage;
  }
  return kExitOk;
}

void registerSummaryCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("summary", "Print the summary of a project's snapshot");
  auto options = std::make_shared<SummaryOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_option("--html", options->html, "Also write the summary page to FILE");
  cmd->add_option("--format", options->format, "Output format: text or json")
      ->check(CLI::IsMember({"text", "json"}));
  cmd->callback([options, &context] {
    import::ImportProject project;
    std::string message = import::openImportProject(options->dir, context.configFile, project);
    if (!message.empty()) {
      std::cerr << "quillmark summary: " << message << "\n";
      context.exitCode = kExitUsage;
      return;
    }
    context.exitCode = printSummary(project, options->format, options->html);
  });
}

}  // namespace qm::cli
