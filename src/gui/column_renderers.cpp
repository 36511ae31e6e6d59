/*
 * Turns raw field texts of grid cells into what the user sees: labels, sizes, words for type
 * letters and drawn tree nodes. The shared paint lets the style draw the background, asks the
 * subclass's render for text and style, and draws that text on top. Tree nodes have a paint of
 * their own, which places an icon, kind words and name parts from left to right. Some renderers
 * also read other fields of the same row to decide what to show.
 */
#include "gui/column_renderers.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "browse/node_name_parts.h"
#include "gui/db_grid_list.h"
#include "gui/mem_table_model.h"

namespace qm::gui {

void ColumnRenderer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  if (index.model()->rowCount() == 0) return;
  QStyleOptionViewItem opt = option;
  // initStyleOption copies the model's text into opt, so the text can be cleared only after it.
  // Otherwise the style would draw the raw value under the rendered one.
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
  // Selection wins over the renderer's colour: the red of an error message becomes HighlightedText
  // on a selected row. An invalid colour, the default of Cell, falls back to the palette.
  if (selected || !color.isValid())
    color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  // The text starts 4 pixels in and ends 2 before the right edge, so a cell 100 wide has 94 for
  // it. Longer text is cut with an ellipsis to that width.
  const QRect textRect = option.rect.adjusted(4, 0, -2, 0);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(cell.text, Qt::ElideRight, textRect.width()));
  painter->restore();
}

// Gives an empty string if the model is not a MemTableModel, for example a proxy over one. Callers
// then act as if the field were empty: no error, level 0, access public.
QString ColumnRenderer::fieldOf(const QModelIndex& index, const char* fieldName) {
  const auto* model = qobject_cast<const MemTableModel*>(index.model());
  if (!model) return {};
  return QString::fromStdString(model->textAt(index.row(), fieldName));
}

ColumnRenderer::Cell BooleanRenderer::render(const QModelIndex& index) const {
  // Only "1" and "true" in any case count as on. Everything else gets the false label, including
  // "0" and an empty value.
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

// A kilobyte is 1024 bytes here, so 1536 gives 1.5 and 0 gives 0.0. The decimal sign follows the
// default locale.
QString FileSizeRenderer::sizeText(qlonglong bytes) {
  return QLocale().toString(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" kB");
}

ColumnRenderer::Cell FileSizeRenderer::render(const QModelIndex& index) const {
  return {sizeText(index.data().toLongLong())};
}

// The letters have their own meaning here: "E" is an extended class, but an enum in
// ObjectTypeRenderer::typeWord, so the two mappings can't be merged.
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

namespace qm::gui {

namespace {

struct IconLook {
  const char* letter;
  QColor colour;
};

// Type images by index: argument, class, enum, interface, method, property, result type,
// trait, extends, function.
const IconLook kTypeIcons[] = {
    {"A", QColor(0x8a, 0x6d, 0x3b)}, {"C", QColor(0x2f, 0x6f, 0xd0)}, {"E", QColor(0x7b, 0x4f, 0xc9)},
    {"I", QColor(0x1f, 0x9e, 0x89)}, {"M", QColor(0xd0, 0x6a, 0x1f)}, {"P", QColor(0x5a, 0x8f, 0x29)},
    {"R", QColor(0xb0, 0x3a, 0x6b)}, {"T", QColor(0x3b, 0x7f, 0xa8)}, {"\u2191", QColor(0x60, 0x60, 0x60)},
    {"F", QColor(0xc2, 0x8b, 0x00)},
};

// Stricter than BooleanRenderer: only "1" counts, so a field holding "true" reads as false here.
bool isTrue(const QString& v) { return v == QLatin1String("1"); }

}  // namespace

QPixmap nodeIcon(const QString& nodeType, int size, qreal devicePixelRatio) {
  // The pixmap is allocated in device pixels but painted in logical ones: size 16 at ratio 2 makes
  // 32 by 32 pixels, while the coordinates below still run to 16. The ratio has to be set before
  // the painter opens, and the fill clears the undefined content of a new pixmap.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const std::string type = nodeType.toStdString();
  const QRectF box(1, 1, size - 2, size - 2);
  const int dirFile = browse::dirFileImageIndex(type);
  if (dirFile == 0) {
    // A folder: a tab and a body.
    p.setPen(QPen(QColor(0xb0, 0x80, 0x20), 1));
    p.setBrush(QColor(0xf2, 0xc0, 0x4e));
    QPainterPath path;
    path.moveTo(box.left(), box.top() + size * 0.2);
    path.lineTo(box.left() + size * 0.4, box.top() + size * 0.2);
    path.lineTo(box.left() + size * 0.5, box.top() + size * 0.32);
    path.lineTo(box.right(), box.top() + size * 0.32);
    path.lineTo(box.right(), box.bottom() - size * 0.1);
    path.lineTo(box.left(), box.bottom() - size * 0.1);
    path.closeSubpath();
    p.drawPath(path);
    return pixmap;
  }
  if (dirFile == 1) {
    // A page with a folded corner.
    const qreal fold = size * 0.3;
    QPainterPath page;
    page.moveTo(box.left() + size * 0.15, box.top());
    page.lineTo(box.right() - size * 0.15 - fold, box.top());
    page.lineTo(box.right() - size * 0.15, box.top() + fold);
    page.lineTo(box.right() - size * 0.15, box.bottom());
    page.lineTo(box.left() + size * 0.15, box.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x70, 0x78, 0x84), 1));
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawPath(page);
    return pixmap;
  }
  // The index must lie within kTypeIcons, 0 to 9, and follow its order: 0 is the argument icon, 9
  // the function icon. A type added on one side needs its entry on the other.
  const IconLook& look = kTypeIcons[browse::nodeTypeImageIndex(type)];
  p.setPen(Qt::NoPen);
  p.setBrush(look.colour);
  p.drawRoundedRect(box, size * 0.22, size * 0.22);
  QFont font;
  font.setBold(true);
  font.setPixelSize(qMax(6, size * 6 / 10));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QString::fromUtf8(look.letter));
  return pixmap;
}

// The one source of kind words for render, which joins them into text, and for paint, which also
// uses the room. List order is screen order. An unknown node type gives an empty list, leaving the
// name alone.
std::vector<std::pair<QString, int>> NodeNameRenderer::kindWords(const QModelIndex& index) {
  const QString type = fieldOf(index, "node_type");
  // PHP treats a method without an access modifier as public, so an empty field is shown that way.
  auto access = [&] {
    const QString a = fieldOf(index, "access");
    return a.isEmpty() ? QStringLiteral("public") : a;
  };
  std::vector<std::pair<QString, int>> words;
  if (type == QLatin1String("class")) {
    if (isTrue(fieldOf(index, "is_abstract"))) words.emplace_back(QStringLiteral("abstract"), 45);
    if (isTrue(fieldOf(index, "is_readonly"))) words.emplace_back(QStringLiteral("readonly"), 45);
    words.emplace_back(QStringLiteral("class"), 30);
  } else if (type == QLatin1String("method") || type == QLatin1String("property")) {
    // The room is 0 because access words differ in length: room for "protected" would leave a gap
    // after "public".
    words.emplace_back(access(), 0);
    if (isTrue(fieldOf(index, "is_static"))) words.emplace_back(QStringLiteral("static"), 30);
    if (type == QLatin1String("method")) words.emplace_back(QStringLiteral("function"), 45);
    else words.emplace_back(QStringLiteral("property"), 50);
  } else {
    static const std::pair<const char*, std::pair<const char*, int>> fixed[] = {
        {"enum", {"enum", 30}},         {"interface", {"interface", 50}},
        {"use_interface", {"implements", 60}}, {"const", {"const", 34}},
        {"trait", {"trait", 30}},       {"use_trait", {"use trait", 48}},
        {"function", {"function", 45}}, {"result_type", {"result", 35}},
        {"argument", {"argument", 55}}, {"argument_type", {"type", 25}},
        {"extends", {"extends", 45}},
    };
    for (const auto& [nodeType, word] : fixed)
      if (type == QLatin1String(nodeType)) words.emplace_back(QString::fromLatin1(word.first), word.second);
  }
  return words;
}

ColumnRenderer::Cell NodeNameRenderer::render(const QModelIndex& index) const {
  QString text;
  for (const auto& [word, room] : kindWords(index)) text += word + QLatin1Char(' ');
  return {text + index.data().toString().trimmed()};
}

// Draws the background as ColumnRenderer::paint does, then the rest piece by piece, because one
// cell mixes an icon, two fonts and several colours. x is the running left edge, moved on after
// each piece.
void NodeNameRenderer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  if (index.model()->rowCount() == 0) return;
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* widget = option.widget;
  (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  const bool selected = option.state & QStyle::State_Selected;
  auto px = [&](int pixels) { return scaledPixels(widget, pixels); };
  const QRect r = option.rect;
  // At 96 DPI a node of level 2 starts 42 pixels in: two steps of 20 and a margin of 2. With the
  // icon of 16 and a gap of 4, its first word starts at 62.
  int x = r.left() + fieldOf(index, "level").toInt() * px(20) + px(2);
  const int iconSize = px(16);
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  painter->save();
  painter->drawPixmap(x, r.top() + (r.height() - iconSize) / 2,
                      nodeIcon(fieldOf(index, "node_type"), iconSize, ratio));
  x += iconSize + px(4);
  const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  QColor grey = text;
  grey.setAlpha(150);
  QFont italic = option.font;
  italic.setItalic(true);
  painter->setFont(italic);
  painter->setPen(grey);
  const QFontMetrics italicMetrics(italic);
  for (const auto& [word, room] : kindWords(index)) {
    painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, word);
    // The room is a minimum that helps line up the names of nodes of one kind. At 96 DPI with a
    // room of 45, a word 38 wide takes 45, while one 43 wide takes 47 and pushes the rest along.
    x += room > 0 ? qMax(px(room), italicMetrics.horizontalAdvance(word) + px(4))
                  : italicMetrics.horizontalAdvance(word) + px(5);
  }
  painter->setFont(option.font);
  const QFontMetrics metrics(option.font);
  const QColor red = selected ? text : QColor(0xd0, 0x30, 0x30);
  for (const browse::NodeNamePart& part : browse::splitNodeName(index.data().toString().toStdString())) {
    const QString s = QString::fromStdString(part.text);
    painter->setPen(part.isGroup ? red : text);
    // After a long part x may be past the right edge; the width then stays at 0 instead of turning
    // negative.
    painter->drawText(QRect(x, r.top(), qMax(0, r.right() - x), r.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
    x += metrics.horizontalAdvance(s);
  }
  painter->restore();
}

ColumnRenderer::Cell NodeDescriptionRenderer::render(const QModelIndex& index) const {
  // The error replaces the description even if both are filled.
  if (isTrue(fieldOf(index, "__has_error")))
    return {fieldOf(index, "__error_msg"), true, false, QColor(0xd0, 0x30, 0x30)};
  return {index.data().toString()};
}

}  // namespace qm::gui
