/*
 * Shows the code database as tabs with one grid per table, beside panels for details and filters.
 * Choosing a tab loads its table if needed, then updates the filters, grid, details and row count,
 * in that order. A filter from the panel goes through applyFilter, which checks it and runs it
 * directly or, for large tables, on a single worker thread. While worker_ is set the filtered
 * table belongs to the worker: its model is frozen, and opening rows and exporting do nothing.
 * Tabs and pages_ share their indexes, which links a tab to its page.
 */
#include "gui/data_browser_widget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "browse/browser_tables.h"
#include "browse/data_set_to_csv_exporter.h"
#include "browse/field_info.h"
#include "gui/code_file_viewer.h"
#include "gui/column_renderers.h"
#include "gui/db_grid_list.h"
#include "gui/details_panel.h"
#include "gui/filter_panel.h"
#include "gui/mem_table_model.h"
#include "gui/object_viewer.h"
#include "project/app_data.h"
#include "store/code_data_loader.h"
#include "store/code_db_data.h"
#include "support/file_helper.h"

namespace qm::gui {

namespace {

using browse::FieldDataType;
using browse::FieldInfo;
using browse::FieldInfoColumnShow;

// The renderer a browser column gets, by column and table.
ColumnRenderer* rendererFor(const std::string& item, const std::string& column) {
  // The first match wins, so a boolean column gets its labels whatever its name is. The namespace
  // test accepts a part of the column name. nullptr means the column has no renderer of its own.
  const browse::FieldInfoItem info = FieldInfo::instance().describe(column);
  if (info.dataType == FieldDataType::Boolean)
    return new BooleanRenderer(QStringLiteral("Yes"), QStringLiteral("No"));
  if (column.find("namespace") != std::string::npos || (item == "NameSpace" && column == "name"))
    return new NameSpaceRenderer;
  if (item == "Function" && column == "name") return new FunctionNameRenderer;
  if (column == "object_type") return new ObjectTypeRenderer;
  if (column == "size") return new FileSizeRenderer;
  if (column == "value") return new ValueRenderer;
  return nullptr;
}

bool isTypeTable(const QString& item) {
  return item == QLatin1String("Class") || item == QLatin1String("Enum") ||
         item == QLatin1String("Interface") || item == QLatin1String("Trait");
}

}  // namespace

DataBrowserWidget::DataBrowserWidget(store::CodeDbData& data, project::AppData& app,
                                     QWidget* parent)
    : QWidget(parent), data_(data), app_(app), gridList_(std::make_unique<GridList>()) {
  // Defaults for asking, telling, opening and loading, kept in members so that others can be
  // assigned. openFile and loadTables are tested before use and may be empty; confirm and
  // showMessage are called without a test and must stay set.
  confirm = [this](const QString& question, const QString& text) {
    return QMessageBox::question(this, question, text) == QMessageBox::Yes;
  };
  showMessage = [this](const QString& msg, const QString& text) {
    QMessageBox::information(this, msg, text);
  };
  openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  loadTables = [this](const std::vector<std::string>& names) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    store::CodeDataLoader(data_).execute(names);
    QApplication::restoreOverrideCursor();
  };

  // page() and currentPage() hand out pointers into pages_, so it must not grow after the
  // constructor.
  pages_.reserve(browse::browserTables().size());
  hiddenPages_ = new QWidget(this);
  hiddenPages_->hide();
  tabs_ = new QTabWidget;
  tabs_->setUsesScrollButtons(true);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->tabBar()->setExpanding(false);
  // browserTables has to list its hidden tables last. currentPage uses the tab index as an index
  // into pages_, and a hidden table in front would shift each later tab to the wrong page.
  for (const browse::BrowserTable& table : browse::browserTables()) {
    Page page;
    page.item = QString::fromStdString(table.item);
    page.dataSetName = table.dataSetName();
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet") + page.item);
    page.grid = new QTableView(tab);
    page.grid->setObjectName(QStringLiteral("DBGrid") + page.item);
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(page.grid);
    // Hidden tables keep their grid on a page that is never shown, so they are set up like
    // the others without a tab the user could select (and the visible tabs are the first
    // pages, in order).
    if (table.hidden) {
      tab->setParent(hiddenPages_);
    } else {
      tabs_->addTab(tab, QString::fromStdString(table.caption));
    }
    page.model = new MemTableModel(data_.getDataSet(page.dataSetName), this);
    // The page is stored before setGrid runs, because setGrid writes decorated into the element it
    // is given; on the local copy that would be lost.
    pages_.push_back(page);
    setGrid(pages_.back(), table.columns, table.expandFieldName);
  }

  rowCount_ = new QLabel;
  rowCount_->setObjectName(QStringLiteral("rowCount"));
  export_ = new QPushButton(QStringLiteral("Export as CSV"));
  export_->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(scaledPixels(this, 6), scaledPixels(this, 4), scaledPixels(this, 6),
                             scaledPixels(this, 4));
  bottom->addWidget(rowCount_);
  bottom->addStretch();
  bottom->addWidget(export_);
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(tabs_, 1);
  leftLayout->addLayout(bottom);

  details_ = new DetailsPanel;
  filters_ = new FilterPanel(data_);
  side_ = new QTabWidget;
  side_->setDocumentMode(true);
  side_->addTab(details_, QStringLiteral("Details"));
  side_->addTab(filters_, QStringLiteral("Filters"));
  side_->setMinimumWidth(scaledPixels(this, 340));

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->addWidget(left);
  splitter_->addWidget(side_);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // Connected only now, because adding the first tab already makes it current, and tabChanged
  // would have run before the filter and details panels exist. As a result the constructor itself
  // loads no table.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
  connect(filters_, &FilterPanel::filterChanged, this, &DataBrowserWidget::filterInputsChanged);
  connect(export_, &QPushButton::clicked, this, [this] { exportCsv(); });
}

DataBrowserWidget::~DataBrowserWidget() {
  // The worker holds a bare pointer to its table, so the destructor blocks until the filter has
  // run to its end.
  if (worker_) worker_->wait();
}

void DataBrowserWidget::setGrid(Page& page, const std::vector<std::string>& columns,
                                const std::string& expandFieldName) {
  store::DataSetBase& table = tableOf(page);
  const std::string sortField = table.hasField("name") ? "name" : "id";
  GridListItem* item =
      gridList_->add(page.item, page.grid, page.model, expandFieldName, true, sortField);
  page.decorated = item;
  for (const std::string& column : columns) {
    const browse::FieldInfoItem info = FieldInfo::instance().describe(column);
    item->addColumn(column, QString::fromStdString(info.columnTitle), info.columnWidth,
                    rendererFor(page.item.toStdString(), column));
    if (info.columnShow == FieldInfoColumnShow::False) item->hideColumn(column);
  }
  connect(page.grid, &QTableView::doubleClicked, this, [this] { openCurrentRow(); });
  page.grid->installEventFilter(this);
  // A view has a selection model only once it has a model, so this must follow gridList_->add,
  // which receives both. Setting another model later would bring a new selection model without
  // this connection.
  connect(page.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, grid = page.grid] {
            if (const Page* p = currentPage(); p && p->grid == grid) refreshDetails();
          });
  connect(page.model, &QAbstractItemModel::modelReset, this, [this, grid = page.grid] {
    if (const Page* p = currentPage(); p && p->grid == grid) {
      refreshDetails();
      updateRowCount();
    }
  });
}

store::DataSetBase& DataBrowserWidget::tableOf(const Page& page) {
  return data_.getDataSet(page.dataSetName);
}

const DataBrowserWidget::Page* DataBrowserWidget::page(const QString& item) const {
  for (const Page& p : pages_)
    if (p.item == item) return &p;
  return nullptr;
}

const DataBrowserWidget::Page* DataBrowserWidget::currentPage() const {
  const int index = tabs_->currentIndex();
  return index >= 0 && index < static_cast<int>(pages_.size()) ? &pages_[static_cast<size_t>(index)]
                                                                : nullptr;
}

QString DataBrowserWidget::currentItem() const {
  const Page* p = currentPage();
  return p ? p->item : QString();
}

QTableView* DataBrowserWidget::grid(const QString& item) const {
  const Page* p = page(item);
  return p ? p->grid : nullptr;
}

GridListItem* DataBrowserWidget::gridItem(const QString& item) const {
  const Page* p = page(item);
  return p ? p->decorated : nullptr;
}

MemTableModel* DataBrowserWidget::model(const QString& item) const {
  const Page* p = page(item);
  return p ? p->model : nullptr;
}

void DataBrowserWidget::resetControls() {
  side_->setCurrentIndex(0);
  filters_->reset();
  for (const Page& p : pages_) {
    store::DataSetBase& table = tableOf(p);
    // applyFilter switches filtering on even for an empty text, so both the flag and the text are
    // tested. Tables with neither are left alone.
    if (!table.filtered() && table.filter().empty()) continue;
    table.disableControls();
    table.setFilter("");
    table.setFiltered(false);
    table.enableControls();
  }
  // QTabWidget signals currentChanged only for a real change, so if the first tab is already
  // current, tabChanged has to be called directly.
  if (tabs_->currentIndex() != 0) tabs_->setCurrentIndex(0);
  else tabChanged();
}

// Returns false, with the current tab unchanged, for an unknown name and for a hidden table.
// Asking for the tab already shown refreshes it instead of doing nothing.
bool DataBrowserWidget::showItem(const QString& item) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].item != item) continue;
    if (static_cast<int>(i) >= tabs_->count()) return false;  // a table without a tab
    if (tabs_->currentIndex() == static_cast<int>(i)) tabChanged();
    else tabs_->setCurrentIndex(static_cast<int>(i));
    return true;
  }
  return false;
}

void DataBrowserWidget::tabChanged() {
  const Page* p = currentPage();
  if (!p) return;
  store::DataSetBase& table = tableOf(*p);
  // Loading has to come first, since the grid, the details and the row count updated below show
  // the table's rows.
  if (!table.isLoaded && loadTables) loadTables({p->dataSetName});
  filters_->setItem(p->item);
  p->decorated->refresh();
  refreshDetails();
  updateRowCount();
}

void DataBrowserWidget::refreshDetails() {
  const Page* p = currentPage();
  if (!p || p->model->isFrozen()) return;
  details_->setDetails(p->item, tableOf(*p), p->decorated);
}

void DataBrowserWidget::updateRowCount() {
  const Page* p = currentPage();
  if (!p || p->model->isFrozen()) return;
  store::DataSetBase& table = tableOf(*p);
  // An inactive table counts as 0 of 0, which reads "0 rows". With 35 of 1200 rows left by a
  // filter both numbers appear; a filter that lets all rows through looks like no filter.
  const int shown = table.active() ? table.recordCount() : 0;
  const int all = table.active() ? table.totalRowCount() : 0;
  const QLocale locale;
  rowCount_->setText(shown == all ? QStringLiteral("%1 rows").arg(locale.toString(all))
                                  : QStringLiteral("%1 of %2 rows")
                                        .arg(locale.toString(shown), locale.toString(all)));
}

void DataBrowserWidget::filterInputsChanged(const QString& item, const QString& filterText) {
  applyFilter(item, filterText);
}

// Returns the problem, or an empty string once the filter is accepted. Accepted doesn't mean
// applied: on the worker or in the waiting slot it takes effect later, and filterApplied tells
// when.
QString DataBrowserWidget::applyFilter(const QString& item, const QString& filterText) {
  const Page* p = page(item);
  if (!p) return QStringLiteral("No table \"") + item + QStringLiteral("\"");
  store::DataSetBase& table = tableOf(*p);
  // Filters work on the rows in memory, so nothing the user types ever reaches the store.
  if (!table.isLoaded && loadTables) loadTables({p->dataSetName});
  // The user's expression is checked alone first, so that its message is about that expression and
  // not about the whole filter text. A filter that fails either check leaves the table's current
  // one in force.
  const std::string expression = filters_->expressionText(item).toStdString();
  std::string problem = expression.empty() ? std::string() : table.checkFilter(expression);
  if (problem.empty()) problem = table.checkFilter(filterText.toStdString());
  filters_->setExpressionError(item, QString::fromStdString(problem));
  if (!problem.empty()) return QString::fromStdString(problem);
  if (worker_) {
    // The newest text runs once the worker is done; texts typed in between are dropped.
    pendingItem_ = item;
    pendingFilter_ = filterText;
    // A flag of its own is needed, as an empty text can be a filter too and so can't mark the slot
    // as free.
    hasPending_ = true;
    return {};
  }
  // The total counts, not the rows now shown, because a filter goes over all rows. A table with
  // exactly kWorkerFilterRows rows already uses the worker.
  if (table.totalRowCount() >= kWorkerFilterRows) {
    runFilterOnWorker(item, filterText);
    return {};
  }
  table.disableControls();
  table.setFilter(filterText.toStdString());
  table.setFilterCaseInsensitive(true);
  table.setFiltered(true);
  table.first();
  table.enableControls();
  emit filterApplied(item);
  return {};
}

void DataBrowserWidget::runFilterOnWorker(const QString& item, const QString& filterText) {
  const Page* p = page(item);
  store::DataSetBase* table = &tableOf(*p);
  // While the worker owns the table the grid neither reads it nor repaints (it keeps
  // showing the rows it had); the view is read again once the worker is done.
  p->model->freeze();
  p->grid->viewport()->setUpdatesEnabled(false);
  const std::string text = filterText.toStdString();
  worker_ = QThread::create([table, text] {
    table->disableControls();
    table->setFilterCaseInsensitive(true);
    table->setFilter(text);
    table->setFiltered(true);
    table->first();
    table->enableControls();
  });
  // With this as context the handler runs on the widget's thread, so worker_ and the waiting slot
  // are used by one thread only and need no lock.
  connect(worker_, &QThread::finished, this, [this, item, grid = p->grid, model = p->model] {
    worker_->deleteLater();
    // Cleared before the waiting filter is applied; applyFilter would otherwise take the worker
    // for busy and put the text back into the slot.
    worker_ = nullptr;
    grid->viewport()->setUpdatesEnabled(true);
    model->thaw();
    emit filterApplied(item);
    if (hasPending_) {
      hasPending_ = false;
      applyFilter(pendingItem_, pendingFilter_);
    }
  });
  worker_->start();
}

bool DataBrowserWidget::eventFilter(QObject* watched, QEvent* event) {
  // Enter on a grid opens its row, as a double click does.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const Page* p = currentPage();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && p && watched == p->grid) {
      openCurrentRow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// A namespace or directory leads to a filter on the files, a class, enum, interface or trait to
// the object viewer, and a row of another table to the code viewer.
void DataBrowserWidget::openCurrentRow() {
  const Page* p = currentPage();
  // While a worker filters the table, its rows are not to be read.
  if (!p || worker_) return;
  store::DataSetBase& table = tableOf(*p);
  if (!table.active() || table.isEmpty()) return;
  if (p->item == QLatin1String("NameSpace")) {
    if (!confirm(QStringLiteral("Filter files using namespace?"),
                 QStringLiteral("For showing files in a namespace: filter \"Files\" on field \"namespace\"")))
      return;
    const QString name = QString::fromStdString(table.fieldByName("name").asString());
    // The tab must change before the value is set, since setValue names no table and tabChanged is
    // what points the filter panel at File. With "App\Models" as the current row, File comes up
    // and its namespace filter is set to "App\Models".
    showItem(QStringLiteral("File"));
    filters_->setValue(QStringLiteral("namespace"), name);
    side_->setCurrentWidget(filters_);
    return;
  }
  if (p->item == QLatin1String("Dir")) {
    if (!confirm(QStringLiteral("Filter files using directory?"),
                 QStringLiteral("For showing files and namespaces in a directory: filter \"Files\" on field \"name\"")))
      return;
    const QString name = QString::fromStdString(table.fieldByName("name").asString());
    showItem(QStringLiteral("File"));
    filters_->setValue(QStringLiteral("name"), name);
    side_->setCurrentWidget(filters_);
    return;
  }
  if (isTypeTable(p->item)) {
    ObjectViewer* viewer = objectViewer();
    if (QWidget* main = window()) {
      // The viewer is 80 smaller than the window both ways but at least 600 by 400. At 96 DPI a
      // window of 1400 by 900 gives 1320 by 820, and one of 640 by 480 gives 600 by 400.
      viewer->resize(std::max(main->width() - scaledPixels(this, 80), scaledPixels(this, 600)),
                     std::max(main->height() - scaledPixels(this, 80), scaledPixels(this, 400)));
    }
    viewer->setDataSet(table, p->dataSetName);
    viewer->show();
    viewer->raise();
    return;
  }
  CodeFileViewer* viewer = codeViewer();
  viewer->setDataSet(table, p->dataSetName);
  viewer->show();
  viewer->raise();
}

CodeFileViewer* DataBrowserWidget::codeViewer() {
  if (!codeViewer_) {
    codeViewer_ = new CodeFileViewer(data_, app_, this);
    codeViewer_->showMessage = [this](const QString& m, const QString& t) { showMessage(m, t); };
  }
  return codeViewer_;
}

ObjectViewer* DataBrowserWidget::objectViewer() {
  if (!objectViewer_) objectViewer_ = new ObjectViewer(data_, app_, this);
  return objectViewer_;
}

CodeFileViewer* DataBrowserWidget::showCode(const std::string& fileName, int lineNr) {
  CodeFileViewer* viewer = codeViewer();
  viewer->showFile(fileName, lineNr);
  viewer->show();
  viewer->raise();
  return viewer;
}

ObjectViewer* DataBrowserWidget::showObject(const std::string& objectType,
                                            const std::string& objectNameSpace,
                                            const std::string& objectName) {
  ObjectViewer* viewer = objectViewer();
  // If the object is not found the viewer is not brought up, and null tells the caller so.
  if (!viewer->showObject(objectType, objectNameSpace, objectName)) return nullptr;
  viewer->show();
  viewer->raise();
  return viewer;
}

QString DataBrowserWidget::csvFileName(const QString& item) const {
  // For project "shop" and item "Class" with the temporary directory /tmp this is
  // /tmp/shop_Class.csv. Repeated exports of a table use the same name, which is why exportCsv
  // asks before it overwrites.
  return QDir::tempPath() + QLatin1Char('/') + QString::fromStdString(app_.project().getName()) +
         QLatin1Char('_') + item + QStringLiteral(".csv");
}

// Returns the path of the written file, or an empty string if the user declined, a worker is
// running or a step failed. A file that no program opens still counts as written.
QString DataBrowserWidget::exportCsv() {
  const Page* p = currentPage();
  if (!p || worker_) return {};
  store::DataSetBase& table = tableOf(*p);
  browse::DataSetExportConfig config;
  for (int c = 0; c < p->model->columnCount(); ++c) {
    const std::string& field = p->model->fieldNameAt(c);
    config.addField(field, FieldInfo::instance().describe(field).detailLabel);
  }
  const QString path = csvFileName(p->item);
  if (QFileInfo::exists(path) &&
      !confirm(QStringLiteral("Overwrite file?"), QStringLiteral("File \"") + path + QStringLiteral("\" exists.")))
    return {};
  while (KxFileHelper::isFileOpen(path.toStdString())) {
    if (!confirm(QStringLiteral("Save?"), QStringLiteral("Close file ") + path)) return {};
  }
  std::string csv;
  try {
    // The whole text is built in memory before the file is touched, so an exception here leaves an
    // existing file as it was.
    csv = browse::DataSetToCsvExporter::execute(config, table);
  } catch (const std::exception& e) {
    showMessage(QStringLiteral("Export as CSV"), QString::fromStdString(e.what()));
    return {};
  }
  const std::string problem = KxFileHelper::strToFile(csv, path.toStdString());
  if (!problem.empty()) {
    showMessage(QStringLiteral("Export as CSV"), QString::fromStdString(problem) +
                                                     QStringLiteral("\n") + path);
    return {};
  }
  if (openFile && !openFile(path))
    showMessage(QStringLiteral("Export as CSV"),
                QStringLiteral("The file was written, but no program opens it:\n") + path);
  return path;
}

}  // namespace qm::gui
