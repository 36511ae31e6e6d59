#include "gui/column_renderers.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>

#include "gui/mem_table_model.h"

namespace qm::gui {

void ColumnRenderer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  if (index.model()->rowCount() == 0) return;
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const Cell cell = render(index);
  // The style draws the background (the highlight of a selected row) without a text.
  opt.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const bool selected = option.state & QStyle::State_Selected;
  QFont font = option.font;
  font.setItalic(cell.italic);
  font.setBold(cell.bold);
  QColor color = cell.color;
  if (selected || !color.isValid())
    color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  const QRect textRect = option.rect.adjusted(4, 0, -2, 0);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(cell.text, Qt::ElideRight, textRect.width()));
  painter->restore();
}

QString ColumnRenderer::fieldOf(const QModelIndex& index, const char* fieldName) {
  const auto* model = qobject_cast<const MemTableModel*>(index.model());
  if (!model) return {};
  return QString::fromStdString(model->textAt(index.row(), fieldName));
}

ColumnRenderer::Cell BooleanRenderer::render(const QModelIndex& index) const {
  const QString v = index.data().toString();
  const bool on = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return {on ? trueLabel_ : falseLabel_, false, bold_, {}};
}

ColumnRenderer::Cell NameSpaceRenderer::render(const QModelIndex& index) const {
  const QString v = index.data().toString();
  if (v == QLatin1String("-global-")) return {QStringLiteral("global"), true, false, {}};
  return {v};
}

ColumnRenderer::Cell FunctionNameRenderer::render(const QModelIndex& index) const {
  if (fieldOf(index, "is_anonymous") == QLatin1String("1"))
    return {QStringLiteral("function ()"), true, false, {}};
  return {index.data().toString()};
}

QString ObjectTypeRenderer::typeWord(const QString& letter) {
  if (letter == QLatin1String("C")) return QStringLiteral("class");
  if (letter == QLatin1String("I")) return QStringLiteral("interface");
  if (letter == QLatin1String("T")) return QStringLiteral("trait");
  if (letter == QLatin1String("E")) return QStringLiteral("enum");
  return QStringLiteral("global");
}

ColumnRenderer::Cell ObjectTypeRenderer::render(const QModelIndex& index) const {
  return {typeWord(index.data().toString())};
}

QString FileSizeRenderer::sizeText(qlonglong bytes) {
  return QLocale().toString(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" kB");
}

ColumnRenderer::Cell FileSizeRenderer::render(const QModelIndex& index) const {
  return {sizeText(index.data().toLongLong())};
}

QString DpcTypeRenderer::kindWords(const QString& letter) {
  if (letter == QLatin1String("E")) return QStringLiteral("extend class");
  if (letter == QLatin1String("I")) return QStringLiteral("implement interface");
  if (letter == QLatin1String("U")) return QStringLiteral("use trait");
  if (letter == QLatin1String("A")) return QStringLiteral("argument type");
  if (letter == QLatin1String("O")) return QStringLiteral("object create");
  // The dependency table also holds result and property types.
  if (letter == QLatin1String("R")) return QStringLiteral("result type");
  if (letter == QLatin1String("P")) return QStringLiteral("property type");
  return QStringLiteral("?");
}

ColumnRenderer::Cell DpcTypeRenderer::render(const QModelIndex& index) const {
  return {kindWords(index.data().toString())};
}

ColumnRenderer::Cell ValueRenderer::render(const QModelIndex& index) const {
  const QString v = index.data().toString();
  if (v.isEmpty()) return {QStringLiteral("empty"), true, false, {}};
  return {v};
}

}  // namespace qm::gui
