#include "cli/project_cli.h"

#include <filesystem>
#include <iostream>

#include "import/import_project.h"
#include "rules/code_rule_store_xml.h"

namespace qm::cli {

std::string openProjectFiles(const std::string& dir, const CliContext& context, OpenedProject& opened) {
  // The import's opener checks the folder, project.xml and the database name.
  import::ImportProject importProject;
  std::string message = import::openImportProject(dir, context.configFile, importProject);
  if (!message.empty()) return message;

  opened.appData = std::make_unique<project::AppData>(context.configFile);
  opened.appData->config().load();
  project::AppProject& project = opened.project();
  project.setDir(importProject.dir);
  message = project.load();
  if (!message.empty()) return message;
  std::error_code ec;
  if (!std::filesystem::exists(project.getValidationConfigFileName(), ec))
    rules::loadDefaultCodeRules(project.dataSetValidationRule());
  opened.dbConfig = importProject.dbConfig;
  return {};
}

void failUsage(CliContext& context, const std::string& command, const std::string& message) {
  std::cerr << "quillmark " << command << ": " << message << "\n";
  context.exitCode = kExitUsage;
}

}  // namespace qm::cli
