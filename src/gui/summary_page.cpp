/*
 * Loads the snapshot's summary from the store, lets the HTML builder lay it out for the given
 * font, and then swaps the page's fixed white background for the palette's colours.
 */
#include "gui/summary_page.h"

#include <QFont>
#include <QFontInfo>
#include <QPalette>

#include "import/summary_data.h"
#include "import/summary_html_builder.h"

namespace qm::gui {

QString summaryPageHtml(db::DataBase& dataBase, const std::string& dataBaseName, bool hasValidSnapshot,
                        const QFont& font, const QPalette& palette) {
  const import::SummaryPageData data = import::loadSummaryPageData(dataBase, dataBaseName, hasValidSnapshot);
  // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize() is
  // -1.
  const int pixelHeight = QFontInfo(font).pixelSize();
  QString html = QString::fromStdString(import::SummaryHtmlBuilder(data).execute(font.family().toStdString(), pixelHeight));
  const QString base = palette.color(QPalette::Base).name();
  const QString text = palette.color(QPalette::Text).name();
  // Matches the builder's style text literally. If that rule is worded differently there, nothing
  // is replaced and the page keeps its own colours.
  html.replace(QStringLiteral("* {background-color:#fff;"),
               QStringLiteral("* {background-color:%1;color:%2;").arg(base, text));
  return html;
}

}  // namespace qm::gui
