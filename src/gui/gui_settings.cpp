/*
 * Creates one settings object on the first call and returns that same object afterwards.
 */
#include "gui/gui_settings.h"

namespace qm::gui {

QSettings& guiSettings() {
  static QSettings settings(QStringLiteral("Quillmark"), QStringLiteral("quillmark-gui"));
  return settings;
}

}  // namespace qm::gui
