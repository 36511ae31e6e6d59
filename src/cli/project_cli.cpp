/*
 * Opens a project in two passes: openImportProject checks it and yields the directory and store
 * settings, then a new AppData loads its configuration, takes that directory and reads the project
 * files.
 */
#include "cli/project_cli.h"

#include <filesystem>

#include "cli/cli_error.h"
#include "import/import_project.h"
#include "rules/code_rule_store_xml.h"

namespace qm::cli {

void openProjectFiles(const std::string& command, const std::string& dir, const CliContext& context,
                      OpenedProject& opened) {
  // The import's opener checks the folder, project.xml and the database name.
  import::ImportProject importProject;
  std::string message = import::openImportProject(dir, context.configFile, importProject);
  if (!message.empty()) throw commandError(command, message);

  opened.appData = std::make_unique<project::AppData>(context.configFile);
  opened.appData->config().load();
  project::AppProject& project = opened.project();
  project.setDir(importProject.dir);
  message = project.load();
  if (!message.empty()) throw commandError(command, message);
  std::error_code ec;
  // The test is for the file, not for an empty table, so a coderules.xml that exists but holds no
  // rules is left as loaded.
  if (!std::filesystem::exists(project.getValidationConfigFileName(), ec))
    rules::loadDefaultCodeRules(project.dataSetValidationRule());
  opened.dbConfig = importProject.dbConfig;
}

}  // namespace qm::cli
