#pragma once

#include <string>

#include "db/data_base.h"
#include "project/app_config.h"
#include "project/app_project.h"

namespace qm::project {

// The application-wide object: the settings, the open project and the snapshot store
// connection, kept in step through the settings' and the project's change events.
class AppData {
 public:
  explicit AppData(std::string configFileName = {});
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;

  AppConfig& config() { return config_; }
  AppProject& project() { return project_; }
  db::DataBase& dataBase() { return dataBase_; }

  const std::string& version() const { return version_; }
  void setVersion(std::string version) { version_ = std::move(version); }

  // The connection settings the settings and the open project give: host, port, user and
  // password from config.ini, the embedded store's folder from the project.
  db::DataBaseConfig dataBaseConfig() const;

 private:
  void onConfigChangedHandler();
  void onProjectChangedHandler();

  AppConfig config_;
  AppProject project_;
  db::DataBase dataBase_;
  std::string version_;
};

}  // namespace qm::project
