/*
 * Converts sizes given at 96 DPI to a widget's vertical logical DPI and supplies the project
 * mark's colour.
 */
#include "gui/gui_metrics.h"

#include <QColor>
#include <QWidget>

#include <cmath>

namespace qm::gui {

// Without a widget the size stays unchanged; 6 pixels at 144 DPI become 9.
int dpiScaled(const QWidget* widget, int pixelsAt96Dpi) {
  const int dpi = widget ? widget->logicalDpiY() : 96;
  return static_cast<int>(std::lround(pixelsAt96Dpi * dpi / 96.0));
}

QColor projectRootColor() { return QColor(0x87, 0xce, 0xeb); }

}  // namespace qm::gui
