#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "support/mem_table.h"

class QLabel;
class QTableView;

namespace qm::gui {

class GridListItem;
class MemTableModel;

// The "Details" tab of the data browser: the current row of the active grid as labelled
// values, with a switch per column that shows or hides it in the grid.
class DetailsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DetailsPanel(QWidget* parent = nullptr);
  ~DetailsPanel() override;

  // Lists the grid's columns with the table's current row; the line shown last for this
  // item is selected again.
  void setDetails(const QString& item, MemTable& table, GridListItem* grid);
  // Toggles the "Show" switch of a line (only switchable lines change).
  void toggleVisible(int line);

  MemTable& lines() { return lines_; }
  QTableView* view() const { return view_; }
  QLabel* infoLabel() const { return info_; }

 private:
  void showInfo();

  MemTable lines_{"details"};
  MemTableModel* model_;
  QTableView* view_;
  GridListItem* decorated_;
  QLabel* info_;
  GridListItem* grid_ = nullptr;
  QString item_;
  QMap<QString, int> lineOfItem_;
};

}  // namespace qm::gui
