#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

#include "common/scratch_files.h"
#include "gui/form_main.h"
#include "gui/modal_driver.h"

namespace qm::testing {

inline constexpr int kImportTimeoutMs = 60000;

// The shop example copied into a scratch folder of the test's own, without an earlier
// snapshot, so each test imports it from scratch.
inline std::filesystem::path shopCopy(const std::string& area, const std::string& name) {
  auto root = scratchDir(area, name);
  auto dir = root / "shop";
  std::filesystem::copy(std::filesystem::path(QM_SOURCE_DIR) / "examples" / "shop", dir,
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(dir / ".code");
  return dir;
}

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The view settings go to a folder of this test program, never to the user's. Call before
// the first window is made.
inline void useTestSettings() {
  QStandardPaths::setTestModeEnabled(true);
  const auto dir = scratchDir("gui_settings", QCoreApplication::applicationName().toStdString());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.string()));
}

inline std::unique_ptr<gui::FormMain> mainWindow(const std::filesystem::path& configFile) {
  auto window = std::make_unique<gui::FormMain>(qpath(configFile));
  window->resize(1024, 700);
  window->show();
  return window;
}

}  // namespace qm::testing
