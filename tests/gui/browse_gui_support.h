/*
 * Gives the GUI tests a real snapshot to work on. The constructor copies the sample project into a
 * scratch folder, saves and reloads its settings, imports it through a connection of its own, then
 * connects the application object to the same database and builds the data container on that
 * connection. Each step that reports a problem throws, so a test never goes on with a half-built
 * shop. A small helper saves pictures of widgets on request.
 */
#pragma once

#include <QApplication>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/scratch_files.h"
#include "import/import_project.h"
#include "import/import_run.h"
#include "project/app_data.h"
#include "qm_version.h"
#include "store/code_db_data.h"

namespace qm::gui::testing {

// A copy of examples/shop imported into its embedded store, opened as the workspace opens
// a project: the application object and a snapshot container on its connection.
struct ImportedShop {
  explicit ImportedShop(const std::string& name)
      : root(qm::testing::scratchDir("gui", name)), dir(root / "shop") {
    std::filesystem::copy(std::filesystem::path(QM_SOURCE_DIR) / "examples/shop", dir,
                          std::filesystem::copy_options::recursive);
    const std::string configFile = (root / "config.ini").string();
    app = std::make_unique<project::AppData>(configFile);
    app->setVersion(kProgramVersion);
    app->project().setDir(dir.string());
    if (std::string problem = app->project().saveProject(); !problem.empty())
      throw std::runtime_error(problem);
    if (std::string problem = app->project().load(); !problem.empty())
      throw std::runtime_error(problem);
    import::ImportProject project;
    if (std::string problem = import::openImportProject(dir.string(), configFile, project);
        !problem.empty())
      throw std::runtime_error(problem);
    project.settings.programVersion = kProgramVersion;
    db::DataBase importDb(project.dbConfig);
    import::ImportRun run(project.settings, importDb);
    const import::ImportResult result = run.execute(import::ImportOptions{});
    if (!result.success) throw std::runtime_error("import failed: " + result.errorMsg);
    // The import is done with its connection here, and the application opens its own on the same
    // database just below.
    importDb.disconnect();
    if (!app->dataBase().connect()) throw std::runtime_error(app->dataBase().lastConnectError());
    app->dataBase().setDatabaseName(project.settings.databaseName);
    store::SnapshotProjectInfo info;
    info.dataBaseName = project.settings.databaseName;
    info.programVersion = kProgramVersion;
    data = std::make_unique<store::CodeDbData>(app->dataBase(), info);
  }

  std::filesystem::path root;
  std::filesystem::path dir;
  // Declared before data, which is built on this object's connection: members are destroyed in
  // reverse order, so data goes first.
  std::unique_ptr<project::AppData> app;
  std::unique_ptr<store::CodeDbData> data;
};

// Writes a widget's look to QM_SCREENSHOT_DIR/<name>.png when that variable is set.
inline void grabTo(QWidget* widget, const QString& name) {
  const QByteArray dir = qgetenv("QM_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  // Pending layout and paint events run first, so the picture shows the widget as it is now.
  QApplication::processEvents();
  widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace qm::gui::testing
