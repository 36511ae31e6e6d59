#pragma once

#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "db/data_base.h"
#include "project/app_data.h"

namespace qm::cli {

// A project opened for the commands that read or change its files (rules, ignore,
// structure, validate): settings, the project with project.xml, structure.xml,
// coderules.xml and ignore.xml loaded, and the snapshot store's connection settings.
struct OpenedProject {
  std::unique_ptr<project::AppData> appData;
  db::DataBaseConfig dbConfig;

  project::AppProject& project() { return appData->project(); }
};

// Opens the project at Dir for Command. A project without coderules.xml gets every rule at
// its default (in memory). Throws CliError "quillmark COMMAND: MESSAGE" when it cannot
// ("Project directory not found", "... is not a project ...", a damaged file).
void openProjectFiles(const std::string& command, const std::string& dir, const CliContext& context,
                      OpenedProject& opened);

}  // namespace qm::cli
