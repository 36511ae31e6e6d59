/*
 * Turns a directory and a config file into the settings and connection data of an import run. The
 * directory is checked first, then the configuration and the project are loaded, and only then is
 * the result filled in. Opening can write to disk: a project without its project file gets one
 * saved.
 */
#include "import/import_project.h"

#include <sys/stat.h>

#include <algorithm>

#include "project/app_data.h"
#include "qm_version.h"
#include "support/text.h"

namespace qm::import {

std::vector<std::string> importExtensions(const std::string& phpExtensions) {
  std::vector<std::string> extensions = {"php"};
  for (auto line : text::splitLines(phpExtensions)) {
    std::string ext(text::trim(line));
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    // A line " .inc" arrives here as "inc", and one of dots alone as empty, which is dropped. The
    // comparison is case-sensitive, so "PHP" is kept beside "php".
    if (!ext.empty() && std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
      extensions.push_back(ext);
  }
  return extensions;
}

std::string openImportProject(const std::string& dir, const std::string& configFile, ImportProject& out) {
  std::string root = project::canonicalProjectDir(dir);
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Project directory not found: " + root;
  if (!project::AppProject::isProjectDir(root))
    return root + " is not a project (no .code folder); run \"quillmark init\" or \"quillmark check\" first";

  project::AppData appData(configFile);
  appData.config().load();
  auto& project = appData.project();
  project.setDir(root);
  std::string message = project.loadProject();
  if (!message.empty()) return message;
  // Without project.xml the name is only in memory; keep it, or every run would start
  // another database. (A name replaced while loading is saved by the load.)
  if (::stat(project.getProjectFileName().c_str(), &st) != 0) {
    message = project.saveProject();
    if (!message.empty()) return message;
  }
  std::string name = project.getDataBaseName();

  // No return above has touched out, so a failed open leaves the caller's value unchanged.
  out.dir = root;
  out.settings.dir = root;
  out.settings.vendorDirs = project.vendorDirs;
  out.settings.phpExtensions = importExtensions(project.phpExtensions);
  out.settings.maxFileSizeKb = project.maxFileSize;
  out.settings.maxTokenizerTimeMs = project.maxTokenizerTime;
  out.settings.programVersion = kProgramVersion;
  out.settings.databaseName = name;
  out.dbConfig = appData.dataBaseConfig();
  // Replaces the configured name, so connection and run settings agree on the database.
  out.dbConfig.dataBaseName = name;
  return {};
}

}  // namespace qm::import
