/*
 * Gives a table view the common look, stretches one column over the leftover width and sorts the
 * MemTable behind the model when a title is clicked. Selection and table cursor follow each other:
 * cursorMoved selects the row in the view, and a newly chosen row goes back through setRecNo. View
 * rows count from 0 and record numbers from 1, so each crossing adds or subtracts one. Columns are
 * added after construction, and their names, captions and widths sit in parallel vectors indexed
 * by grid column. GridList keeps plain pointers by name; each item belongs to its grid and dies
 * with it.
 */
#include "gui/db_grid_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "gui/column_renderers.h"
#include "gui/mem_table_model.h"

namespace qm::gui {

// At 120 DPI, 40 becomes 50. A null widget or a DPI of zero counts as 96, which leaves the value
// unscaled.
int scaledPixels(const QWidget* widget, int pixels) {
  const int dpi = widget ? widget->logicalDpiY() : 96;
  return qRound(pixels * (dpi > 0 ? dpi : 96) / 96.0);
}

// An empty sort field falls back to the member expandFieldName_, because the parameter has already
// been moved from. This relies on expandFieldName_ being declared before sortFieldName_ in the
// class.
GridListItem::GridListItem(QTableView* grid, MemTableModel* model, std::string expandFieldName,
                           bool useSortFieldNames, std::string sortFieldName)
    : QObject(grid), grid_(grid), model_(model), expandFieldName_(std::move(expandFieldName)),
      sortFieldName_(sortFieldName.empty() ? expandFieldName_ : std::move(sortFieldName)),
      useSortFieldNames_(useSortFieldNames) {
  // The model goes in first: setModel gives the view a new selection model, and the connection to
  // currentRowChanged below must reach that one.
  grid_->setModel(model_);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setTabKeyNavigation(false);
  grid_->setWordWrap(false);
  grid_->setAlternatingRowColors(false);
  grid_->setShowGrid(true);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(scaledPixels(grid_, 40));
  grid_->horizontalHeader()->setHighlightSections(false);
  // GridList::reset reads this flag back to tell sortable grids from the others.
  grid_->horizontalHeader()->setSectionsClickable(useSortFieldNames_);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  viewport_ = grid_->viewport();
  viewport_->installEventFilter(this);
  if (useSortFieldNames_)
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &GridListItem::clickTitle);
  // The view follows the table's cursor, and a row chosen in the view moves the cursor, so
  // the table's current row is always the one selected.
  connect(model_, &MemTableModel::cursorMoved, grid_, [this](int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // Skipping a row that is already current ends the round trip between view and table. The
    // column is kept; with no current index it is -1, so 0 is used.
    if (grid_->currentIndex().row() != row)
      grid_->setCurrentIndex(model_->index(row, qMax(0, grid_->currentIndex().column())));
  });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            MemTable& t = model_->table();
            if (current.isValid() && !model_->isFrozen() && t.active() &&
                t.recNo() != current.row() + 1)
              t.setRecNo(current.row() + 1);
          });
  // A model reset clears the view's current index, so the row is selected again from the table's
  // cursor: record 3 is row 2.
  connect(model_, &QAbstractItemModel::modelReset, grid_, [this] {
    MemTable& t = model_->table();
    if (!model_->isFrozen() && t.active() && t.recNo() > 0)
      grid_->setCurrentIndex(model_->index(t.recNo() - 1, 0));
  });
}

// The model gets the whole column list on each call, and every width is applied again, not just
// the new one. The closing refresh then replaces the stretching column's width with the leftover
// space.
void GridListItem::addColumn(const std::string& fieldName, const QString& caption, int width,
                             ColumnRenderer* renderer) {
  fieldNames_.push_back(fieldName);
  captions_.push_back(caption);
  widths_.push_back(width);
  QStringList titles;
  for (const QString& c : captions_) titles << c;
  model_->setColumns(fieldNames_, titles);
  const int column = static_cast<int>(fieldNames_.size()) - 1;
  if (renderer) {
    // A view does not own its column delegates, so the grid is made the parent to have the
    // renderer deleted with it.
    renderer->setParent(grid_);
    grid_->setItemDelegateForColumn(column, renderer);
  }
  for (size_t i = 0; i < widths_.size(); ++i)
    grid_->setColumnWidth(static_cast<int>(i), scaledPixels(grid_, widths_[i]));
  if (fieldName == sortFieldName_) model_->setBoldColumn(column);
  refresh();
}

int GridListItem::column(const std::string& fieldName) const {
  for (size_t i = 0; i < fieldNames_.size(); ++i)
    if (fieldNames_[i] == fieldName) return static_cast<int>(i);
  return -1;
}

void GridListItem::hideColumn(const std::string& fieldName) { setColumnVisible(fieldName, false); }

// Ends in refresh, so the stretching column takes up or gives back the space. An unknown field
// changes nothing.
void GridListItem::setColumnVisible(const std::string& fieldName, bool visible) {
  const int c = column(fieldName);
  if (c < 0) return;
  grid_->setColumnHidden(c, !visible);
  refresh();
}

// With a viewport of 800 at 96 DPI and other visible columns of 200 and 150, the column gets 800 -
// 201 - 151 - 40 = 408; the extra 1 is taken per column. At 300 the sum is negative and the
// minimum of 100 applies.
void GridListItem::refresh() {
  const int expand = column(expandFieldName_);
  if (expand < 0 || refreshing_) return;
  // A new width can show or hide a scroll bar, which resizes the viewport and comes back here
  // through eventFilter; the flag stops that recursion.
  refreshing_ = true;
  int width = grid_->viewport()->width();
  for (int c = 0; c < static_cast<int>(fieldNames_.size()); ++c)
    if (c != expand && !grid_->isColumnHidden(c)) width -= grid_->columnWidth(c) + 1;
  width -= scaledPixels(grid_, 40);
  grid_->setColumnWidth(expand, qMax(width, scaledPixels(grid_, 100)));
  refreshing_ = false;
  grid_->viewport()->update();
}

// The active index name holds the sort state. For "dpc_level", the first click selects index
// "dpc_level" (descending), the second "asc_dpc_level", and the third finds a name other than the
// field and goes back to descending. Each index is added once and then reused.
void GridListItem::clickTitle(int column) {
  if (column < 0 || column >= static_cast<int>(fieldNames_.size())) return;
  MemTable& table = model_->table();
  if (!table.active() || model_->isFrozen()) return;
  const std::string& field = fieldNames_[static_cast<size_t>(column)];
  model_->setBoldColumn(column);
  // The early returns stand above this line so that every disableControls meets its
  // enableControls.
  table.disableControls();
  if (table.indexName() != field) {
    if (!table.hasIndex(field)) table.addIndex(field, field, field);
    table.setIndexName(field);
    grid_->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
  } else {
    const std::string ascending = "asc_" + field;
    if (!table.hasIndex(ascending)) table.addIndex(ascending, field);
    table.setIndexName(ascending);
    grid_->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
  }
  table.first();
  table.enableControls();
  grid_->horizontalHeader()->setSortIndicatorShown(true);
}

// Resizing is only observed: the base class returns false, so the viewport still handles the event
// itself.
bool GridListItem::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address only: the grid may be half destroyed when its children go.
  if (watched == viewport_ && event->type() == QEvent::Resize) refresh();
  return QObject::eventFilter(watched, event);
}

GridListItem* GridList::add(const QString& name, QTableView* grid, MemTableModel* model,
                            const std::string& expandFieldName, bool useSortFieldNames,
                            const std::string& sortFieldName) {
  auto* item = new GridListItem(grid, model, expandFieldName, useSortFieldNames, sortFieldName);
  items_[name] = item;
  return item;
}

// Uses find, since operator[] would insert a null item that reset and refresh would then
// dereference.
GridListItem* GridList::item(const QString& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

void GridList::reset() {
  for (auto& [name, item] : items_) {
    const int c = item->column(item->sortFieldName());
    if (c >= 0 && item->grid()->horizontalHeader()->sectionsClickable()) item->clickTitle(c);
  }
}

void GridList::refresh() {
  for (auto& [name, item] : items_) item->refresh();
}

}  // namespace qm::gui
