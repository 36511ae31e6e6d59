#pragma once

#include <QString>

namespace qm::gui {

// Opens (creating when needed) the project at `projectDir` with settings of its own, imports
// it, and writes PNGs of the main screens into `outDir`. Returns the process exit code.
int runScreenshotTour(const QString& projectDir, const QString& outDir);

}  // namespace qm::gui
