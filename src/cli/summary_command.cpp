/*
 * Prints the stored summary of a project's snapshot and, on request, writes it as an HTML page.
 * The callback opens the project, then printSummary connects, takes the reader lock, writes the
 * page if asked and prints the rows as a table or as JSON. Failures leave as exceptions, so the
 * exit code is set here only when the rows were printed.
 */
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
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
  OutputFormat format = OutputFormat::Text;
};

constexpr const char* kNoData = "No data found, click on button \"Create Snapshot\" to import the project data";

// The casts make the arguments match %lld whatever integer type the rows use. A name longer than
// 20 bytes is not cut; it pushes the numbers of its row to the right.
void printTable(const std::vector<import::SummaryRow>& rows) {
  std::printf("%-20s %10s %10s %10s\n", "Name", "Total", "Project", "Vendor");
  for (const auto& r : rows)
    std::printf("%-20s %10lld %10lld %10lld\n", r.name.c_str(), static_cast<long long>(r.tValue),
                static_cast<long long>(r.pValue), static_cast<long long>(r.vValue));
  std::fflush(stdout);
}

// Prints the summary of an opened project's snapshot, and writes the page when `html` is set.
int printSummary(const import::ImportProject& project, OutputFormat format, const std::string& html) {
  db::DataBase db(project.dbConfig);
  if (!db.connect()) throw commandError("summary", "Can't connect to server: " + db.lastConnectError());
  // The snapshot is read whole: never while an import changes it.
  db::SnapshotLock lock(project.dbConfig);
  if (!lock.tryLock(db::SnapshotLock::kReaderWait)) throw commandError("summary", db::SnapshotLock::kBusyMessage);
  import::ImportRun run(project.settings, db);
  bool valid = run.hasValidSnapshot();
  // The page is written before the validity test below, so an invalid snapshot still produces a
  // page, built with `valid` false, and the command then ends with kNoData.
  if (!html.empty()) {
    auto data = import::loadSummaryPageData(db, project.settings.databaseName, valid);
    std::ofstream out(html, std::ios::binary | std::ios::trunc);
    out << import::SummaryHtmlBuilder(data).execute("sans-serif", 14);
    // A failed open leaves the stream in its fail state and turns the write into a no-op, so this
    // one test covers that case too.
    if (!out) throw commandError("summary", "cannot write " + html);
  }
  if (!valid) throw CliError(kNoData);
  auto rows = import::loadSummaryRows(db);
  if (format == OutputFormat::Json) {
    // The ordered variant keeps the keys in the order they are inserted; the plain json type would
    // sort them by name. Without rows the output is an empty array.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& r : rows)
      out.push_back({{"name", r.name}, {"total", r.tValue}, {"project", r.pValue}, {"vendor", r.vValue}});
    std::cout << out.dump(2) << "\n";
  } else {
    printTable(rows);
  }
  return kExitOk;
}

}  // namespace

void registerSummaryCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("summary", "Print the summary of a project's snapshot");
  auto options = std::make_shared<SummaryOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_option("--html", options->html, "Also write the summary page to FILE");
  addFormatOption(*cmd, options->format);
  cmd->footer("JSON: an array of the summary rows, each with name, total, project and vendor.");
  // The callback runs during parsing, after this function has returned: the shared pointer keeps
  // the options alive, while the context is held by reference and must outlive the app.
  cmd->callback([options, &context] {
    import::ImportProject project;
    std::string message = import::openImportProject(options->dir, context.configFile, project);
    if (!message.empty()) throw commandError("summary", message);
    context.exitCode = printSummary(project, options->format, options->html);
  });
}

}  // namespace qm::cli
