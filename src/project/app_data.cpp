/*
 * Ties the settings, the project and the store connection together: a change event from either of
 * the first two rebuilds the connection settings from both.
 */
#include "project/app_data.h"

namespace qm::project {

AppData::AppData(std::string configFileName) : config_(std::move(configFileName)) {
  // Both handlers capture this, so the object has to stay at its address.
  config_.onChangedEvent = [this] { onConfigChangedHandler(); };
  project_.onChangedEvent = [this] { onProjectChangedHandler(); };
}

db::DataBaseConfig AppData::dataBaseConfig() const {
  db::DataBaseConfig result;
  const AppConfigDatabase& settings = config_.database();
  result.host = settings.host;
  result.port = settings.port;
  result.userName = settings.userName;
  result.password = settings.password;
  // An empty root would turn into the folder "/.code", so storageDir is left at its default until
  // a project is set.
  if (!project_.dir().empty()) result.storageDir = project_.getStorageDir();
  return result;
}

void AppData::onConfigChangedHandler() { dataBase_.setConfig(dataBaseConfig()); }

void AppData::onProjectChangedHandler() {
  // The embedded store's folder follows the project.
  dataBase_.setConfig(dataBaseConfig());
  dataBase_.setDatabaseName(project_.getDataBaseName());
}

}  // namespace qm::project
