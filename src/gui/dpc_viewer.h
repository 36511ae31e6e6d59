#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "browse/dpc_finder.h"
#include "support/mem_table.h"

class QLabel;
class QTableView;

namespace qm::project {
class AppData;
}
namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

class CodeFileViewer;
class GridListItem;
class MemTableModel;

// Everything a type depends on, transitively, as a grid; a double click opens the code
// viewer at the dependency.
class DpcViewer : public QWidget {
  Q_OBJECT

 public:
  DpcViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent = nullptr);
  ~DpcViewer() override;

  // objectType is the type letter ("C", "I", "T", "E").
  void setObject(const std::string& objectType, const std::string& objectNameSpace,
                 const std::string& objectName);
  // Opens the code viewer on the current result row.
  void openCurrent();

  MemTable& result() { return result_; }
  QTableView* view() const { return view_; }
  CodeFileViewer* codeViewer() const { return codeViewer_; }
  const browse::DpcFinderResult& counts() const { return counts_; }

 private:
  store::CodeDbData& codeData_;
  project::AppData& app_;
  MemTable result_{"DataSetDpcResult"};
  browse::DpcFinderResult counts_;
  MemTableModel* model_;
  QTableView* view_;
  GridListItem* grid_;
  QLabel* summary_;
  QPointer<CodeFileViewer> codeViewer_;
};

// The places that use a class ("Where used"); a double click opens the code viewer there.
class WhereUsedViewer : public QWidget {
  Q_OBJECT

 public:
  WhereUsedViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent = nullptr);
  ~WhereUsedViewer() override;

  void setObject(const std::string& objectType, const std::string& objectNameSpace,
                 const std::string& objectName);
  void openCurrent();

  MemTable& result() { return result_; }
  QTableView* view() const { return view_; }
  CodeFileViewer* codeViewer() const { return codeViewer_; }

 private:
  store::CodeDbData& codeData_;
  project::AppData& app_;
  MemTable result_{"DataSetWhereUsed"};
  MemTableModel* model_;
  QTableView* view_;
  GridListItem* grid_;
  QLabel* summary_;
  QPointer<CodeFileViewer> codeViewer_;
};

}  // namespace qm::gui
