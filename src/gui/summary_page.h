#pragma once

#include <QString>

class QFont;
class QPalette;

namespace qm::db {
class DataBase;
}

namespace qm::gui {

// The summary page of the project's snapshot, read from the store and written in the given
// font. The page's white background and default text colour follow the palette, so it reads
// well on a dark one too.
QString summaryPageHtml(db::DataBase& dataBase, const std::string& dataBaseName, bool hasValidSnapshot,
                        const QFont& font, const QPalette& palette);

}  // namespace qm::gui
