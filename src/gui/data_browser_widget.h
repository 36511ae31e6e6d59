#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QThread;

namespace qm::project {
class AppData;
}
namespace qm::store {
class CodeDbData;
class DataSetBase;
}

namespace qm::gui {

class CodeFileViewer;
class DetailsPanel;
class FilterPanel;
class GridList;
class GridListItem;
class MemTableModel;
class ObjectViewer;

// The data browser: one tab per snapshot table with a grid of chosen columns, and beside
// them "Details" (the current row, with a switch per column) and "Filters" (inputs that
// narrow the active table as the user types). Rows open in the code or object viewer; the
// active grid exports as CSV.
class DataBrowserWidget : public QWidget {
  Q_OBJECT

 public:
  // Tables of at least this many rows are filtered on a worker thread.
  static constexpr int kWorkerFilterRows = 200000;

  // The container must outlive the widget: the grids listen to its tables.
  DataBrowserWidget(store::CodeDbData& data, project::AppData& app, QWidget* parent = nullptr);
  ~DataBrowserWidget() override;

  // Right-hand panel to its first tab, all filters reset, the first table shown.
  void resetControls();

  // The item of the active tab ("Class").
  QString currentItem() const;
  // Makes a table's tab active (loading the table when needed); false for an unknown item
  // and for the tables without a tab.
  bool showItem(const QString& item);
  QTabWidget* tabs() const { return tabs_; }
  QTabWidget* sidePanel() const { return side_; }
  FilterPanel* filterPanel() const { return filters_; }
  DetailsPanel* detailsPanel() const { return details_; }
  QPushButton* exportButton() const { return export_; }
  QTableView* grid(const QString& item) const;
  GridListItem* gridItem(const QString& item) const;
  MemTableModel* model(const QString& item) const;
  // "12 rows" or "3 of 12 rows" under the grids.
  QLabel* rowCountLabel() const { return rowCount_; }

  // Applies a filter text to a table ("" shows every row). A text that does not compile
  // leaves the table as it was and returns the problem; large tables are filtered on a
  // worker thread, and filterApplied is emitted once the grid shows the result.
  QString applyFilter(const QString& item, const QString& filterText);
  bool isFiltering() const { return worker_ != nullptr; }

  // Acts as a double click on the active grid's current row.
  void openCurrentRow();
  // The code viewer at a line of a snapshot file ("/src/a.php"), and the object viewer for
  // a type by letter ("C", "I", "T", "E"), namespace and name.
  CodeFileViewer* showCode(const std::string& fileName, int lineNr);
  ObjectViewer* showObject(const std::string& objectType, const std::string& objectNameSpace,
                           const std::string& objectName);
  CodeFileViewer* codeViewer();
  ObjectViewer* objectViewer();

  // Writes the active grid as CSV into the temporary folder and opens it; returns the
  // file's path, or "" when nothing was written (the reason went to showMessage).
  QString exportCsv();
  QString csvFileName(const QString& item) const;

  // How the browser asks and tells (the application's confirmation and message dialogs),
  // opens a written file, and loads tables it shows (the table loader window). Defaults:
  // message boxes, the desktop's default handler, loading in place.
  std::function<bool(const QString& question, const QString& text)> confirm;
  std::function<void(const QString& msg, const QString& text)> showMessage;
  std::function<bool(const QString& path)> openFile;
  std::function<void(const std::vector<std::string>& dataSetNames)> loadTables;

 signals:
  void filterApplied(const QString& item);

 private:
  struct Page {
    QString item;
    std::string dataSetName;
    QTableView* grid = nullptr;
    MemTableModel* model = nullptr;
    GridListItem* decorated = nullptr;
  };

  bool eventFilter(QObject* watched, QEvent* event) override;
  void setGrid(Page& page, const std::vector<std::string>& columns,
               const std::string& expandFieldName);
  void tabChanged();
  void refreshDetails();
  void updateRowCount();
  void filterInputsChanged(const QString& item, const QString& filterText);
  void runFilterOnWorker(const QString& item, const QString& filterText);
  const Page* page(const QString& item) const;
  const Page* currentPage() const;
  store::DataSetBase& tableOf(const Page& page);

  store::CodeDbData& data_;
  project::AppData& app_;
  QTabWidget* tabs_;
  QWidget* hiddenPages_;
  QTabWidget* side_;
  QSplitter* splitter_;
  FilterPanel* filters_;
  DetailsPanel* details_;
  QPushButton* export_;
  QLabel* rowCount_;
  std::vector<Page> pages_;
  std::unique_ptr<GridList> gridList_;
  CodeFileViewer* codeViewer_ = nullptr;
  ObjectViewer* objectViewer_ = nullptr;
  QThread* worker_ = nullptr;
  QString pendingItem_;
  QString pendingFilter_;
  bool hasPending_ = false;
};

}  // namespace qm::gui
