#pragma once

#include <QIcon>

namespace qm::gui {

// The program's icons, drawn as vectors at the size and pixel ratio asked for, so they stay
// sharp on high-DPI screens, in the palette's colours where they are not a mark of their own.
class AppIcons {
 public:
  static QIcon application();
  static QIcon folder();
  // Writes the application icon as a PNG of that size (for the desktop file's icon).
  static bool writeApplicationPng(const QString& fileName, int size);
};

}  // namespace qm::gui
