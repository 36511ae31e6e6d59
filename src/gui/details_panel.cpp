/*
 * Turns the current row of another grid on its side: each shown column becomes a record in the
 * panel's own table, lines_, which a second decorated grid displays. setDetails rebuilds these
 * records and remembers which line was current per item. toggleVisible flips a flag in lines_ and
 * carries the flags over to the columns of the grid passed last. The label below shows the info
 * text of the current line, so it depends on the cursor of lines_ being moved first.
 */
#include "gui/details_panel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

#include "browse/field_info.h"
#include "gui/column_renderers.h"
#include "gui/db_grid_list.h"
#include "gui/mem_table_model.h"

namespace qm::gui {

namespace {

using browse::FieldDataType;
using browse::FieldInfo;

// A line's value, drawn as the grids draw that column: namespaces, type letters and
// Booleans get their words.
class DetailsValueRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  // One column shows values of many fields, so the line's own field_name decides the wording.
  // Booleans turn "1" into Yes and other text into No, but an empty value stays empty, so a table
  // without a current row does not read as No.
  Cell render(const QModelIndex& index) const override {
    const QString field = fieldOf(index, "field_name");
    const QString value = index.data().toString();
    if (field.contains(QLatin1String("namespace")) && value == QLatin1String("-global-"))
      return {QStringLiteral("global"), true, false, {}};
    if (field == QLatin1String("object_type")) return {ObjectTypeRenderer::typeWord(value)};
    const browse::FieldInfoItem* info = FieldInfo::instance().get(field.toStdString());
    if (info && info->dataType == FieldDataType::Boolean && !value.isEmpty())
      return {value == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No")};
    return {value};
  }
};

// A check box, ticked when the column is visible, for switchable lines only.
class CheckBoxRenderer : public ColumnRenderer {
 public:
  using ColumnRenderer::ColumnRenderer;
  // The box is drawn in paint, so the cell supplies no text of its own.
  Cell render(const QModelIndex&) const override { return {}; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The base class paints first and the box goes on top; a line that is not switchable stops
    // after the background.
    ColumnRenderer::paint(painter, option, index);
    if (fieldOf(index, "is_switchable") != QLatin1String("1")) return;
    QStyleOptionButton box;
    const int size = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // Centred in the cell: a 16 pixel box in a cell 40 wide starts 12 pixels in.
    box.rect = QRect(option.rect.x() + (option.rect.width() - size) / 2,
                     option.rect.y() + (option.rect.height() - size) / 2, size, size);
    box.state = QStyle::State_Enabled |
                (fieldOf(index, "is_column_visible") == QLatin1String("1") ? QStyle::State_On
                                                                          : QStyle::State_Off);
    box.palette = option.palette;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawControl(QStyle::CE_CheckBox, &box, painter, widget);
  }
};

}  // namespace

DetailsPanel::DetailsPanel(QWidget* parent) : QWidget(parent) {
  lines_.addField("field_name", FieldType::String, 255);
  lines_.addField("name", FieldType::String, 255);
  lines_.addField("value", FieldType::String, 255);
  lines_.addField("is_column_visible", FieldType::Boolean);
  lines_.addField("is_switchable", FieldType::Boolean);
  lines_.addField("info", FieldType::Memo);
  lines_.createDataSet();

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("DBGridDetails"));
  model_ = new MemTableModel(lines_, this);
  // Sorting is off, so the lines keep the order of the grid's columns; "name" as sort field only
  // makes that title bold.
  decorated_ = new GridListItem(view_, model_, "value", false, "name");
  decorated_->addColumn("name", QStringLiteral("Name"), 150);
  decorated_->addColumn("value", QStringLiteral("Value"), 50, new DetailsValueRenderer);
  decorated_->addColumn("is_column_visible", QStringLiteral("Show"), 40, new CheckBoxRenderer);
  // Replaces the row height of 40 that GridListItem has just set, so it must come after it.
  view_->verticalHeader()->setDefaultSectionSize(scaledPixels(this, 28));
  connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // Column 2 is "Show", by the order of the addColumn calls above; moving a column means
    // changing this number.
    if (index.column() == 2) toggleVisible(index.row());
  });
  // Must follow the creation of GridListItem, which sets the model and connects to the same
  // signal. Qt calls slots in connection order, so the cursor of lines_ has moved by the time
  // showInfo reads it.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showInfo(); });

  info_ = new QLabel(this);
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  info_->setMinimumHeight(scaledPixels(this, 60));
  info_->setMargin(scaledPixels(this, 6));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addWidget(info_);
}

// The grid and its model go before the table they read.
DetailsPanel::~DetailsPanel() {
  // Left to the QWidget base, these children would be deleted only after the member lines_ is
  // gone.
  delete view_;
  delete model_;
}

// Without a grid, or while the table is inactive or being edited, the list stays empty.
void DetailsPanel::setDetails(const QString& item, MemTable& table, GridListItem* grid) {
  // Saved under the old item before item_ changes and the lines are emptied; afterwards the
  // position would be lost.
  if (!item_.isEmpty()) lineOfItem_[item_] = lines_.recNo();
  item_ = item;
  grid_ = grid;
  lines_.disableControls();
  lines_.emptyDataSet();
  if (grid && table.active() && !table.isEditing()) {
    MemTableModel* model = grid->model();
    // A record number of 0 gives -1: the columns are still listed, with empty values.
    const int current = table.recNo() - 1;
    const std::string itemName = item.toStdString();
    for (int c = 0; c < model->columnCount(); ++c) {
      const std::string& field = model->fieldNameAt(c);
      const browse::FieldInfoItem info = FieldInfo::instance().describe(field);
      // Skipped columns make line numbers differ from grid columns, so toggleVisible finds columns
      // by field name.
      if (info.columnShow == browse::FieldInfoColumnShow::Off) continue;
      lines_.append();
      lines_.fieldByName("field_name").setAsString(field);
      lines_.fieldByName("name").setAsString(info.detailLabel);
      lines_.fieldByName("value").setAsString(current >= 0 ? model->textAt(current, field) : "");
      lines_.fieldByName("is_switchable").setAsBoolean(info.isSwitchable());
      lines_.fieldByName("is_column_visible")
          .setAsBoolean(!info.isSwitchable() || !grid->grid()->isColumnHidden(c));
      lines_.fieldByName("info").setAsString(info.infoFor(itemName));
      lines_.post();
    }
  }
  const int remembered = lineOfItem_.value(item, 1);
  if (lines_.recordCount() > 0)
    lines_.setRecNo(remembered >= 1 && remembered <= lines_.recordCount() ? remembered : 1);
  lines_.enableControls();
  showInfo();
}

// The line counts from 0. The flag is posted before the loop reads it back, and the loop applies
// every switchable line, not just the one clicked. It reads by row id, which leaves the cursor on
// the toggled line.
void DetailsPanel::toggleVisible(int line) {
  if (!grid_ || line < 0 || line >= lines_.recordCount()) return;
  lines_.setRecNo(line + 1);
  if (!lines_.fieldByName("is_switchable").asBoolean()) return;
  const bool visible = !lines_.fieldByName("is_column_visible").asBoolean();
  lines_.edit();
  lines_.fieldByName("is_column_visible").setAsBoolean(visible);
  lines_.post();
  for (int position = 0; position < lines_.recordCount(); ++position) {
    const RowId row = lines_.rowAt(position);
    if (!lines_.booleanAt(row, lines_.fieldIndex("is_switchable"))) continue;
    grid_->setColumnVisible(lines_.stringAt(row, lines_.fieldIndex("field_name")),
                            lines_.booleanAt(row, lines_.fieldIndex("is_column_visible")));
  }
}

// With no lines there is no record to read, so the label is cleared.
void DetailsPanel::showInfo() {
  info_->setText(lines_.recordCount() > 0 ? QString::fromStdString(lines_.fieldByName("info").asString())
                                          : QString());
}

}  // namespace qm::gui
