/*
 * Two viewers built alike: each owns a result table that a browse class defines and fills, shows
 * it in a sortable grid under a summary line, and opens the code viewer on a double click.
 * setObject refills the table for another object. openCurrent hands that same table to the code
 * viewer, so the table has to outlive both the grid and the code viewer.
 */
#include "gui/dpc_viewer.h"

#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "browse/where_used_data_set_builder.h"
#include "gui/code_file_viewer.h"
#include "gui/column_renderers.h"
#include "gui/db_grid_list.h"
#include "gui/mem_table_model.h"

namespace qm::gui {

namespace {

// The stretch of 1 gives the spare height to the grid, while the summary keeps its own. The layout
// is installed on the owner, which must not have one yet.
QVBoxLayout* viewerLayout(QWidget* owner, QLabel* summary, QTableView* view) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(summary);
  layout->addWidget(view, 1);
  summary->setMargin(scaledPixels(owner, 6));
  return layout;
}

}  // namespace

DpcViewer::DpcViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent)
    : QWidget(parent), codeData_(codeData), app_(app) {
  // The finder defines the fields it will write, and they must exist before createDataSet and
  // before the model is put on the table.
  browse::DpcFinder::defineFields(result_);
  result_.createDataSet();
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("DBGridDpc"));
  model_ = new MemTableModel(result_, this);
  grid_ = new GridListItem(view_, model_, "dpc_path", true, "dpc_level");
  grid_->addColumn("object_name", QStringLiteral("Name"), 200);
  grid_->addColumn("object_type", QStringLiteral("Type"), 70, new ObjectTypeRenderer);
  grid_->addColumn("dpc_type", QStringLiteral("Dpc type"), 150, new DpcTypeRenderer);
  grid_->addColumn("dpc_level", QStringLiteral("Level"), 50);
  grid_->addColumn("dpc_path", QStringLiteral("Path"), 250);
  summary_ = new QLabel(this);
  viewerLayout(this, summary_, view_);
  // The row is not passed on: the press has already made it current, and GridListItem has moved
  // the cursor of result_ there.
  connect(view_, &QTableView::doubleClicked, this, [this] { openCurrent(); });
}

// The grid, its model and the code viewer on the result go before the result table.
DpcViewer::~DpcViewer() {
  // Its parent is the window, not necessarily this widget, so it could otherwise live on after
  // result_ is gone. Deleting null is fine when no row was ever opened.
  delete codeViewer_;
  delete view_;
  delete model_;
}

// The index is set after the search has filled the table, and the cursor then goes to the first
// record in level order. Counts of 3 and 12 read "3 direct, 12 in all".
void DpcViewer::setObject(const std::string& objectType, const std::string& objectNameSpace,
                          const std::string& objectName) {
  counts_ = browse::DpcFinder(codeData_, result_)
                .execute(objectType, objectNameSpace, objectName, false);
  result_.disableControls();
  result_.setIndexFieldNames("dpc_level");
  result_.first();
  result_.enableControls();
  summary_->setText(QStringLiteral("%1 direct, %2 in all").arg(counts_.dpcCount).arg(counts_.scopeDpcCount));
}

// The code viewer is created on first use and kept; later calls give it the table again and bring
// its window to the front.
void DpcViewer::openCurrent() {
  if (result_.isEmpty()) return;
  if (!codeViewer_) codeViewer_ = new CodeFileViewer(codeData_, app_, window());
  codeViewer_->setDataSet(result_, result_.name());
  codeViewer_->show();
  codeViewer_->raise();
}

WhereUsedViewer::WhereUsedViewer(store::CodeDbData& codeData, project::AppData& app,
                                 QWidget* parent)
    : QWidget(parent), codeData_(codeData), app_(app) {
  browse::WhereUsedDataSetBuilder::defineFields(result_);
  result_.createDataSet();
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("DBGridWhereUsed"));
  model_ = new MemTableModel(result_, this);
  // The namespace column stretches here, and "object_name" is the sort field with the bold title.
  grid_ = new GridListItem(view_, model_, "object_namespace", true, "object_name");
  grid_->addColumn("object_name", QStringLiteral("Name"), 200);
  grid_->addColumn("object_type", QStringLiteral("Type"), 70, new ObjectTypeRenderer);
  grid_->addColumn("object_namespace", QStringLiteral("NameSpace"), 250, new NameSpaceRenderer);
  grid_->addColumn("usage_type", QStringLiteral("Usage"), 50);
  summary_ = new QLabel(this);
  viewerLayout(this, summary_, view_);
  connect(view_, &QTableView::doubleClicked, this, [this] { openCurrent(); });
}

WhereUsedViewer::~WhereUsedViewer() {
  // Same order as in DpcViewer: everything that reads result_ goes before it.
  delete codeViewer_;
  delete view_;
  delete model_;
}

// The builder runs for each type, but only "C" gets a count; for "I" the summary says that classes
// alone are covered. Unlike DpcViewer::setObject, no index is set here.
void WhereUsedViewer::setObject(const std::string& objectType, const std::string& objectNameSpace,
                                const std::string& objectName) {
  browse::WhereUsedDataSetBuilder(codeData_).execute(objectType, objectNameSpace, objectName, result_);
  summary_->setText(objectType == "C" ? QStringLiteral("%1 places").arg(result_.recordCount())
                                      : QStringLiteral("Where used is found for classes only."));
}

void WhereUsedViewer::openCurrent() {
  // An empty result has no current record to open, so no code viewer is created for it.
  if (result_.isEmpty()) return;
  if (!codeViewer_) codeViewer_ = new CodeFileViewer(codeData_, app_, window());
  codeViewer_->setDataSet(result_, result_.name());
  codeViewer_->show();
  codeViewer_->raise();
}

}  // namespace qm::gui
