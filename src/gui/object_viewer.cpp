/*
 * Shows one type, the current row of a type table, in three tabs and steps through that table. The
 * viewer keeps no position of its own: table_ points at the caller's table and its cursor is the
 * place in the list, so the table has to stay alive while the viewer uses it. setDataSet() and
 * showObject() choose the table, moveRow() moves its cursor, and all of them end in showRow(),
 * which reads the row and fills the tabs.
 */
#include "gui/object_viewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "browse/source_file.h"
#include "gui/code_file_viewer.h"
#include "gui/db_grid_list.h"
#include "gui/dpc_viewer.h"
#include "project/app_data.h"
#include "store/code_db_data.h"
#include "support/text.h"

namespace qm::gui {

namespace {

// "DataSetClass" -> "C".
std::string typeLetterOf(const std::string& dataSetName) {
  // Any name besides these three gives "C", not just "DataSetClass".
  if (dataSetName == "DataSetInterface") return "I";
  if (dataSetName == "DataSetTrait") return "T";
  if (dataSetName == "DataSetEnum") return "E";
  return "C";
}

// The way back from typeLetterOf(). An unknown or empty letter also ends at the class table, so
// showObject() then searches the classes.
std::string dataSetOfLetter(const std::string& letter) {
  if (letter == "I") return "DataSetInterface";
  if (letter == "T") return "DataSetTrait";
  if (letter == "E") return "DataSetEnum";
  return "DataSetClass";
}

}  // namespace

ObjectViewer::ObjectViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent)
    : QDialog(parent), codeData_(codeData), app_(app) {
  tabs_ = new QTabWidget(this);
  code_ = new CodeFileViewer(codeData, app, nullptr, true);
  dpc_ = new DpcViewer(codeData, app);
  whereUsed_ = new WhereUsedViewer(codeData, app);
  tabs_->addTab(code_, QStringLiteral("Code"));
  tabs_->addTab(dpc_, QStringLiteral("Dependency"));
  tabs_->addTab(whereUsed_, QStringLiteral("Where used"));
  prev_ = new QPushButton(QStringLiteral("Prev"), this);
  next_ = new QPushButton(QStringLiteral("Next"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // In a QDialog push buttons are auto-default, so Enter pressed in a tab could click one of them.
  for (QPushButton* b : {prev_, next_, close}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(prev_);
  buttons->addWidget(next_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(buttons);
  connect(prev_, &QPushButton::clicked, this, [this] { moveRow(-1); });
  connect(next_, &QPushButton::clicked, this, [this] { moveRow(1); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(scaledPixels(this, 1100), scaledPixels(this, 750));
}

void ObjectViewer::setDataSet(MemTable& table, const std::string& dataSetName) {
  table_ = &table;
  dataSetName_ = dataSetName;
  showRow();
}

bool ObjectViewer::showObject(const std::string& objectType, const std::string& objectNameSpace,
                              const std::string& objectName) {
  const std::string dataSetName = dataSetOfLetter(objectType);
  MemTable& table = codeData_.getDataSet(dataSetName, true);
  // locate() moves the table's cursor to the type, and showRow() reads from there. On a miss the
  // viewer keeps the table and the tabs it had.
  if (!table.locate("namespace;name", {objectNameSpace, objectName})) return false;
  setDataSet(table, dataSetName);
  return true;
}

void ObjectViewer::showRow() {
  // Both go off first, so the early return for a missing or empty table leaves no button that
  // could move.
  prev_->setEnabled(false);
  next_->setEnabled(false);
  if (!table_ || table_->isEmpty()) return;
  tabs_->setCurrentIndex(0);
  // "DataSetTrait" becomes "trait". The name must be at least as long as the prefix, or substr()
  // throws.
  const std::string type = text::toLowerAscii(dataSetName_.substr(std::string("DataSet").size()));
  const std::string name = table_->fieldByName("name").asString();
  const std::string nameSpace = table_->fieldByName("namespace").asString();
  const std::int64_t fileId = table_->fieldByName("file_id").asInteger();
  const int lineNr = static_cast<int>(table_->fieldByName("line_nr").asInteger());
  setWindowTitle(QString::fromStdString(type + " " + name));
  code_->showFile(codeData_.getFileName(fileId), lineNr, codeData_.getFileMd5(fileId));
  const std::string letter = typeLetterOf(dataSetName_);
  dpc_->setObject(letter, nameSpace, name);
  whereUsed_->setObject(letter, nameSpace, name);
  // recNo() counts from 1: of three rows, the first enables Next alone, the second both and the
  // third Prev alone.
  if (table_->recordCount() > 1) {
    prev_->setEnabled(table_->recNo() > 1);
    next_->setEnabled(table_->recNo() < table_->recordCount());
  }
}

// Steps the table's own cursor by one row, whatever the size of delta, as only its sign is looked
// at.
void ObjectViewer::moveRow(int delta) {
  if (!table_) return;
  if (delta < 0) table_->prior();
  else table_->next();
  showRow();
}

}  // namespace qm::gui
