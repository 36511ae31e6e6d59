#pragma once

#include <QSettings>

namespace qm::gui {

// The desktop program's own view settings (window geometry, last tab); the connection and
// the last project stay in config.ini.
QSettings& guiSettings();

inline constexpr const char* kGeometryKey = "window/geometry";
inline constexpr const char* kLastTabKey = "workspace/lastTab";

}  // namespace qm::gui
