#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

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
