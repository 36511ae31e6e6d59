/*
 * Presents selected fields of a MemTable to Qt views, reading cells from the table on demand
 * without copying them. A listener on the table turns its changes into model signals, and changes
 * made on another thread are first passed to the model's own thread. Between freeze() and thaw()
 * the model answers from a remembered row count and does not touch the rows, so a worker can
 * refill the table meanwhile.
 */
#include "gui/mem_table_model.h"

#include <QFont>
#include <QThread>

namespace qm::gui {

MemTableModel::MemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  listenerId_ = table_.addListener([this](const TableChange& change) {
    // A worker that changes the table tells the view through the event loop; the view
    // then reads the table on its own thread once the worker is done with it.
    if (QThread::currentThread() != thread()) {
      QMetaObject::invokeMethod(this, [this] { onTableChange({}); }, Qt::QueuedConnection);
      return;
    }
    onTableChange(change);
  });
}

// The model keeps a reference to the table and unregisters here, so the table must outlive the
// model.
MemTableModel::~MemTableModel() { table_.removeListener(listenerId_); }

void MemTableModel::setColumns(const std::vector<std::string>& fieldNames,
                               const QStringList& titles) {
  beginResetModel();
  fieldNames_ = fieldNames;
  fields_.clear();
  // Field indexes are looked up once and run parallel to fieldNames_. A negative index marks a
  // field the table does not have; its cells stay empty.
  for (const std::string& name : fieldNames_) fields_.push_back(table_.fieldIndex(name));
  titles_ = titles;
  endResetModel();
}

const std::string& MemTableModel::fieldNameAt(int column) const {
  return fieldNames_.at(static_cast<size_t>(column));
}

int MemTableModel::columnOf(std::string_view fieldName) const {
  for (size_t i = 0; i < fieldNames_.size(); ++i)
    if (fieldNames_[i] == fieldName) return static_cast<int>(i);
  return -1;
}

void MemTableModel::setBoldColumn(int column) {
  boldColumn_ = column;
  // Announces the whole header, so the previously bold column is redrawn as well as the new one.
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// The count must be taken before the flag is set, since rowCount() returns frozenRows_ from then
// on. Views keep their old number of rows, with empty cells.
void MemTableModel::freeze() {
  if (frozen_) return;
  frozenRows_ = rowCount();
  frozen_ = true;
}

void MemTableModel::thaw() {
  if (!frozen_) return;
  beginResetModel();
  frozen_ = false;
  // Changes reported during the freeze were ignored, so a full reset brings the views up to date.
  endResetModel();
}

// Guards the cell reads: a frozen model, an inactive table or a row out of range gives kNoRow,
// which callers turn into an empty result.
RowId MemTableModel::rowIdAt(int row) const {
  if (frozen_ || !table_.active() || row < 0 || row >= table_.recordCount()) return kNoRow;
  return table_.rowAt(row);
}

std::string MemTableModel::textAt(int row, std::string_view fieldName) const {
  const RowId id = rowIdAt(row);
  const int field = table_.fieldIndex(fieldName);
  if (id == kNoRow || field < 0) return {};
  return table_.stringAt(id, field);
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (frozen_) return frozenRows_;
  return table_.active() ? table_.recordCount() : 0;
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fieldNames_.size());
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != kValueRole && role != Qt::ToolTipRole) return {};
  const int field = fields_.at(static_cast<size_t>(index.column()));
  const RowId id = rowIdAt(index.row());
  if (field < 0 || id == kNoRow) return {};
  // kValueRole returns booleans and numbers in their own type; text fields leave the switch and
  // are returned as strings, as for display.
  if (role == kValueRole) {
    switch (table_.fieldDefs()[static_cast<size_t>(field)].type) {
      case FieldType::Boolean: return table_.booleanAt(id, field);
      case FieldType::AutoInc:
      case FieldType::Integer: return static_cast<qlonglong>(table_.integerAt(id, field));
      case FieldType::Float: return table_.floatAt(id, field);
      case FieldType::String:
      case FieldType::Memo: break;
    }
  }
  return QString::fromStdString(table_.stringAt(id, field));
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return QAbstractTableModel::headerData(section, orientation, role);
  if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && section >= 0 &&
      section < titles_.size())
    return titles_[section];
  if (role == Qt::FontRole && section == boldColumn_) {
    QFont font;
    font.setBold(true);
    return font;
  }
  return {};
}

void MemTableModel::onTableChange(const TableChange& change) {
  if (frozen_) return;
  switch (change.kind) {
    case ChangeKind::RowChanged:
      // The position is checked against the current row count, so no index is built for a row the
      // view does not have.
      if (change.position >= 0 && change.position < rowCount())
        emit dataChanged(index(change.position, 0), index(change.position, columnCount() - 1));
      return;
    case ChangeKind::Scrolled:
      emit cursorMoved(change.position);
      return;
    case ChangeKind::Reset:
    case ChangeKind::RowInserted:
    case ChangeKind::RowRemoved:
    case ChangeKind::RowMoved:
      // The table has already changed, so the whole view is read again.
      beginResetModel();
      endResetModel();
      // Passes on a zero-based row: a recNo() of 3 is sent as 2.
      emit cursorMoved(table_.recNo() - 1);
      return;
  }
}

}  // namespace qm::gui
