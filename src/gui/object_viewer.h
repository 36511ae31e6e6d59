#pragma once

#include <QDialog>

#include <string>

#include "support/mem_table.h"

class QPushButton;
class QTabWidget;

namespace qm::project {
class AppData;
}
namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

class CodeFileViewer;
class DpcViewer;
class WhereUsedViewer;

// A type (class, interface, trait or enum) with three tabs: its code, everything it depends
// on ("Dependency") and the places that use it ("Where used").
class ObjectViewer : public QDialog {
  Q_OBJECT

 public:
  ObjectViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent = nullptr);

  // Shows the current row of a type table ("DataSetClass", "DataSetInterface",
  // "DataSetTrait", "DataSetEnum"); Prev and Next move through it.
  void setDataSet(MemTable& table, const std::string& dataSetName);
  // Finds the type by its letter ("C", "I", "T", "E"), namespace and name and shows it;
  // false when the snapshot has no such type.
  bool showObject(const std::string& objectType, const std::string& objectNameSpace,
                  const std::string& objectName);

  QTabWidget* tabs() const { return tabs_; }
  CodeFileViewer* code() const { return code_; }
  DpcViewer* dependencies() const { return dpc_; }
  WhereUsedViewer* whereUsed() const { return whereUsed_; }

 private:
  void showRow();
  void moveRow(int delta);

  store::CodeDbData& codeData_;
  project::AppData& app_;
  MemTable* table_ = nullptr;
  std::string dataSetName_;
  QTabWidget* tabs_;
  CodeFileViewer* code_;
  DpcViewer* dpc_;
  WhereUsedViewer* whereUsed_;
  QPushButton* prev_;
  QPushButton* next_;
};

}  // namespace qm::gui
