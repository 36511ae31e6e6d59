#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <string>
#include <vector>

#include "support/mem_table.h"

namespace qm::gui {

// A grid's view of an in-memory table: row r is the r-th row of the table's current view
// (its filter and order), column c one chosen field. Nothing is copied; cells are read from
// the table when the view paints them, and the table's change notification tells the view
// what changed.
class MemTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Role for the cell's stored value (Boolean as bool, numbers as qlonglong, text as QString).
  static constexpr int kValueRole = Qt::UserRole + 1;

  explicit MemTableModel(MemTable& table, QObject* parent = nullptr);
  ~MemTableModel() override;

  MemTable& table() const { return table_; }

  // The columns shown, by field name, with their header titles.
  void setColumns(const std::vector<std::string>& fieldNames, const QStringList& titles);
  const std::string& fieldNameAt(int column) const;
  int columnOf(std::string_view fieldName) const;  // -1 when not shown

  // The title drawn bold (the field the table is sorted by); -1 for none.
  void setBoldColumn(int column);

  // While frozen the model reads nothing from the table (a worker owns it); it keeps the
  // row count it had and thaw() re-reads everything.
  void freeze();
  void thaw();
  bool isFrozen() const { return frozen_; }

  // The stored row behind a view row; kNoRow when there is none.
  RowId rowIdAt(int row) const;
  // A field's text in a view row, read from the table whatever columns are shown.
  std::string textAt(int row, std::string_view fieldName) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // The table's cursor moved to this view row.
  void cursorMoved(int row);

 private:
  void onTableChange(const TableChange& change);

  MemTable& table_;
  int listenerId_ = 0;
  std::vector<std::string> fieldNames_;
  std::vector<int> fields_;
  QStringList titles_;
  int boldColumn_ = -1;
  bool frozen_ = false;
  int frozenRows_ = 0;
};

}  // namespace qm::gui
