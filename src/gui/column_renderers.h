#pragma once

#include <QColor>
#include <QString>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <utility>
#include <vector>

namespace qm::gui {

// A cell renderer of a grid: replaces the cell's text by a label or a formatted value, in
// a style of its own. Selected rows take the palette's highlight colours; an empty table
// draws nothing.
class ColumnRenderer : public QStyledItemDelegate {
  Q_OBJECT

 public:
  struct Cell {
    QString text;
    bool italic = false;
    bool bold = false;
    QColor color = {};  // invalid: the palette's text colour
  };

  explicit ColumnRenderer(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  // What the cell shows; the value is the model's display text of the cell.
  virtual Cell render(const QModelIndex& index) const = 0;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  // Another field of the same row, by name (the model must be a MemTableModel).
  static QString fieldOf(const QModelIndex& index, const char* fieldName);
};

// Booleans as two labels, e.g. "Yes" and "No".
class BooleanRenderer : public ColumnRenderer {
 public:
  BooleanRenderer(QString trueLabel, QString falseLabel, bool bold = false, QObject* parent = nullptr)
      : ColumnRenderer(parent), trueLabel_(std::move(trueLabel)), falseLabel_(std::move(falseLabel)),
        bold_(bold) {}
  Cell render(const QModelIndex& index) const override;

 private:
  QString trueLabel_, falseLabel_;
  bool bold_;
};

// "-global-" as "global" in italics.
class NameSpaceRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
};

// An anonymous function (is_anonymous) as "function ()" in italics.
class FunctionNameRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
};

// Type letters as words: "class", "interface", "trait", "enum", otherwise "global".
class ObjectTypeRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
  static QString typeWord(const QString& letter);
};

// Bytes as kilobytes with one decimal and " kB".
class FileSizeRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
  static QString sizeText(qlonglong bytes);
};

// Dependency kinds (dpc_type) as words: "extend class", "use trait" ..., "?" for others.
class DpcTypeRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
  static QString kindWords(const QString& letter);
};

// The value; an empty one as "empty" in italics.
class ValueRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
};

}  // namespace qm::gui

namespace qm::gui {

// The icon of a node type: the directory-and-file images for "dir", "file" and "doc",
// else the type image chosen by the type. Drawn for the size and pixel ratio asked for.
QPixmap nodeIcon(const QString& nodeType, int size, qreal devicePixelRatio);

// A node of a node tree: indented by level, its icon, its kind words in grey italics
// ("abstract class", "public static function" ...) and its name, with parameter and value
// groups ("[name]", "{module}") in red.
class NodeNameRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // The kind words drawn before the name, each with the room it takes (at 96 DPI; 0 means
  // its text width + 5).
  static std::vector<std::pair<QString, int>> kindWords(const QModelIndex& index);
};

// A node's description, or its error message in red italics when the node has an error.
class NodeDescriptionRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  Cell render(const QModelIndex& index) const override;
};

}  // namespace qm::gui
