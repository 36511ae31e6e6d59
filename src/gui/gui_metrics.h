#pragma once

class QWidget;
class QColor;

namespace qm::gui {

// A pixel size given at 96 DPI, scaled to the screen the widget shows on.
int dpiScaled(const QWidget* widget, int pixelsAt96Dpi);

// The colour that marks a directory as a project root in the directory selection.
QColor projectRootColor();

}  // namespace qm::gui
