#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTableView;

namespace qm::gui {

class ColumnRenderer;
class MemTableModel;

// Pixels given at 96 DPI, scaled to the widget's screen.
int scaledPixels(const QWidget* widget, int pixels);

// One decorated grid: a table view over a MemTableModel with the common look (row height
// 40, no border, whole-row selection), one column that stretches to the grid's width, a
// renderer per column and, when sorting is on, header clicks that sort through the table's
// index (descending first, then ascending) with the sorted column's title in bold.
class GridListItem : public QObject {
  Q_OBJECT

 public:
  GridListItem(QTableView* grid, MemTableModel* model, std::string expandFieldName,
               bool useSortFieldNames, std::string sortFieldName);

  QTableView* grid() const { return grid_; }
  MemTableModel* model() const { return model_; }
  const std::string& expandFieldName() const { return expandFieldName_; }
  const std::string& sortFieldName() const { return sortFieldName_; }

  // Appends a column bound to the field; the renderer (may be null) is owned by the grid.
  void addColumn(const std::string& fieldName, const QString& caption, int width,
                 ColumnRenderer* renderer = nullptr);
  // The grid column of the field, -1 when absent.
  int column(const std::string& fieldName) const;
  void hideColumn(const std::string& fieldName);
  void setColumnVisible(const std::string& fieldName, bool visible);
  // The stretching column takes the width the others leave, less 40, at least 100.
  void refresh();
  // Acts as a click on the title of the column (sorting it).
  void clickTitle(int column);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableView* grid_;
  QWidget* viewport_;
  MemTableModel* model_;
  std::string expandFieldName_;
  std::string sortFieldName_;
  bool useSortFieldNames_;
  std::vector<std::string> fieldNames_;
  std::vector<QString> captions_;
  std::vector<int> widths_;
  bool refreshing_ = false;
};

// The decorated grids of one screen, by name.
class GridList {
 public:
  GridListItem* add(const QString& name, QTableView* grid, MemTableModel* model,
                    const std::string& expandFieldName, bool useSortFieldNames,
                    const std::string& sortFieldName = {});
  GridListItem* item(const QString& name) const;
  // Sorts every sortable grid by its sort column again.
  void reset();
  void refresh();

 private:
  std::map<QString, GridListItem*> items_;
};

}  // namespace qm::gui
