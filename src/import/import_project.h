#pragma once

#include <string>
#include <vector>

#include "db/data_base.h"
#include "import/import_run.h"

namespace qm::import {

// A project as the command line imports it: the canonical root, what the import needs from
// project.xml, and the connection settings from config.ini (the embedded store in the
// project's .code folder unless a MySQL host is set up).
struct ImportProject {
  std::string dir;
  ImportSettings settings;
  db::DataBaseConfig dbConfig;
};

// Opens the project at Dir with the settings of ConfigFile (empty: the standard config.ini).
// Returns an empty string on success, else the message ("Project directory not found",
// "... is not a project ...", a damaged project.xml).
std::string openImportProject(const std::string& dir, const std::string& configFile, ImportProject& project);

// "php" followed by each trimmed, non-empty line of the project's further extensions without
// a leading ".", without duplicates.
std::vector<std::string> importExtensions(const std::string& phpExtensions);

}  // namespace qm::import
