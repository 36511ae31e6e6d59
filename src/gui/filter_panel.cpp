/*
 * Builds one scrollable card of filter inputs per browser table and turns their values into a
 * filter text. The constructor creates all cards up front in a stacked widget, and setItem() picks
 * the one shown. Every input's change signal carries its table's name to inputChanged(), which
 * emits filterChanged with the text that filterText() assembles afresh from the widgets. Nothing
 * but the widgets holds the values, so a card keeps its input while another is shown. The owner
 * passes the result of checking an expression back through setExpressionError().
 */
#include "gui/filter_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "browse/browser_tables.h"
#include "browse/field_info.h"
#include "browse/filter_text.h"
#include "gui/db_grid_list.h"
#include "store/code_db_data.h"

namespace qm::gui {

using browse::FieldDataType;
using browse::FieldInfo;
using browse::FieldInfoColumnShow;
using browse::FieldInfoItem;

FilterPanel::FilterPanel(store::CodeDbData& codeData, QWidget* parent) : QWidget(parent) {
  cards_ = new QStackedWidget(this);
  emptyCard_ = new QWidget;
  emptyCard_->setObjectName(QStringLiteral("CardNone"));
  cards_->addWidget(emptyCard_);
  for (const std::string& name : browse::filterItems()) {
    const QString item = QString::fromStdString(name);
    // The entry is created first, and buildCard() fills its inputs, expression and error through
    // the reference; only the page comes back as the return value.
    Card& card = byItem_[item];
    card.page = buildCard(codeData, item, card);
    cards_->addWidget(card.page);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(cards_);
}

// Creates the widgets of one table's card and records them in the given Card. The rows come from
// the columns of the data set named "DataSet" plus the item, so "Class" reads "DataSetClass". The
// same item prefixes the object names, which input() relies on.
QWidget* FilterPanel::buildCard(store::CodeDbData& codeData, const QString& item, Card& card) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("Card") + item);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  auto* form = new QFormLayout(body);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->setVerticalSpacing(scaledPixels(this, 6));
  const int inputWidth = scaledPixels(this, 130);

  // A free filter expression over the table's columns, checked before it is applied.
  card.expression = new QLineEdit;
  card.expression->setObjectName(item + QStringLiteral("__expression"));
  card.expression->setPlaceholderText(QStringLiteral("e.g. line_count > 100"));
  card.expression->setClearButtonEnabled(true);
  card.expression->setMinimumWidth(inputWidth);
  connect(card.expression, &QLineEdit::textChanged, this, [this, item] { inputChanged(item); });
  form->addRow(QStringLiteral("Expression"), card.expression);
  card.error = new QLabel;
  card.error->setWordWrap(true);
  card.error->setObjectName(item + QStringLiteral("__expression_error"));
  QPalette errorPalette = card.error->palette();
  errorPalette.setColor(QPalette::WindowText, QColor(0xd0, 0x30, 0x30));
  card.error->setPalette(errorPalette);
  // The label takes up a row only while setExpressionError() has a message to show.
  card.error->hide();
  form->addRow(QString(), card.error);

  const std::vector<FieldDef>& columns =
      codeData.getFieldDefs("DataSet" + item.toStdString());
  std::vector<std::pair<std::string, const FieldInfoItem*>> known;
  for (const FieldDef& column : columns) {
    const FieldInfoItem* info = FieldInfo::instance().get(column.name);
    // Columns that the catalogue does not know, or that it marks as Off, get no input.
    if (info && info->columnShow != FieldInfoColumnShow::Off) known.emplace_back(column.name, info);
  }
  // Finishes a row for any kind of widget. The object name, for example "Class__line_count", is
  // the key by which input() finds the widget again, so both must build it the same way. The
  // caller leaves fieldName empty in the Input and sets just one of its three pointers;
  // filterText() and reset() tell the kinds apart by that pointer.
  auto addRow = [&](const FieldInfoItem& info, QWidget* widget, Input input) {
    widget->setObjectName(item + QStringLiteral("__") + QString::fromStdString(info.fieldName));
    widget->setFixedWidth(inputWidth);
    auto* label = new QLabel(QString::fromStdString(info.detailLabel));
    // Long labels wrap instead of widening the panel.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(widget);
    form->addRow(label, widget);
    input.fieldName = info.fieldName;
    card.inputs.push_back(input);
  };
  // Text inputs first, then choices, then numbers.
  for (const auto& [name, info] : known) {
    if (info->dataType != FieldDataType::String || info->isList) continue;
    auto* edit = new QLineEdit;
    edit->setClearButtonEnabled(true);
    connect(edit, &QLineEdit::textChanged, this, [this, item] { inputChanged(item); });
    addRow(*info, edit, {{}, edit, nullptr, nullptr});
  }
  for (const auto& [name, info] : known) {
    // The is_vendor column is left out here and matches neither of the other loops, so it gets no
    // input on the card.
    const bool isBoolean = info->dataType == FieldDataType::Boolean && name != "is_vendor";
    const bool isList = info->dataType == FieldDataType::String && info->isList;
    if (!isBoolean && !isList) continue;
    auto* combo = new QComboBox;
    // The neutral entry must stay at index 0, where reset() returns to, and must keep the data
    // "all", which filterText() reads as no condition.
    combo->addItem(QStringLiteral("---"), QStringLiteral("all"));
    if (isBoolean) {
      combo->addItem(QStringLiteral("yes"), QStringLiteral("1"));
      combo->addItem(QStringLiteral("no"), QStringLiteral("0"));
    } else {
      for (const KxListItem& v : info->valueList.items())
        combo->addItem(QString::fromStdString(v.value), QString::fromStdString(v.key));
    }
    // Connected after the entries are added, because the first addItem() already changes the
    // current index from -1 to 0.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, item] { inputChanged(item); });
    addRow(*info, combo, {{}, nullptr, combo, nullptr});
  }
  for (const auto& [name, info] : known) {
    if (info->dataType != FieldDataType::Integer) continue;
    auto* spin = new QSpinBox;
    // Zero stands for no condition: filterText() adds a lower bound only for values above it, so 0
    // adds nothing and 5 asks for at least 5.
    spin->setRange(0, 1000);
    connect(spin, &QSpinBox::valueChanged, this, [this, item] { inputChanged(item); });
    addRow(*info, spin, {{}, nullptr, nullptr, spin});
  }
  scroll->setWidget(body);
  return scroll;
}

void FilterPanel::setItem(const QString& item) {
  // Set even when the item has no card, so that inputChanged() then ignores the inputs of all the
  // other cards.
  item_ = item;
  auto it = byItem_.find(item);
  cards_->setCurrentWidget(it == byItem_.end() ? emptyCard_ : it->page);
}

// Works on text inputs only: for a choice, a number or an unknown column the cast gives null and
// nothing happens. Setting the text that is already there emits no change, hence no filterChanged.
void FilterPanel::setValue(const QString& fieldName, const QString& value) {
  if (auto* edit = qobject_cast<QLineEdit*>(input(item_, fieldName))) edit->setText(value);
}

void FilterPanel::reset() {
  // Clearing a widget fires its change signal; without the flag the shown card would emit
  // filterChanged once per cleared input, each time with a half-cleared filter. The caller has to
  // apply the empty filter itself.
  resetting_ = true;
  for (Card& card : byItem_) {
    card.expression->clear();
    card.error->hide();
    for (Input& input : card.inputs) {
      if (input.text) input.text->clear();
      if (input.choice) input.choice->setCurrentIndex(0);
      if (input.number) input.number->setValue(0);
    }
  }
  resetting_ = false;
}

// Collects a condition from each input that is not neutral and joins them with the free
// expression. It works for a hidden card as well, and an unknown item gives an empty text.
QString FilterPanel::filterText(const QString& item) const {
  auto it = byItem_.find(item);
  if (it == byItem_.end()) return {};
  std::vector<std::string> conditions;
  for (const Input& input : it->inputs) {
    if (input.text && !input.text->text().isEmpty())
      conditions.push_back(browse::FilterText::contains(input.fieldName, input.text->text().toStdString()));
    // Compares the entry's stored key and not its visible label: "yes" is passed on as "1".
    if (input.choice && input.choice->currentData().toString() != QLatin1String("all"))
      conditions.push_back(browse::FilterText::equals(
          input.fieldName, input.choice->currentData().toString().toStdString()));
    if (input.number && input.number->value() > 0)
      conditions.push_back(browse::FilterText::atLeast(input.fieldName, input.number->value()));
  }
  return QString::fromStdString(
      browse::FilterText::join(conditions, it->expression->text().toStdString()));
}

QString FilterPanel::expressionText(const QString& item) const {
  auto it = byItem_.find(item);
  return it == byItem_.end() ? QString() : it->expression->text();
}

void FilterPanel::setExpressionError(const QString& item, const QString& message) {
  auto it = byItem_.find(item);
  if (it == byItem_.end()) return;
  it->error->setText(message);
  it->error->setVisible(!message.isEmpty());
}

QWidget* FilterPanel::input(const QString& item, const QString& fieldName) const {
  auto it = byItem_.find(item);
  if (it == byItem_.end()) return nullptr;
  // Searches by object name within the page, so the name "expression" also finds the card's free
  // expression input.
  return it->page->findChild<QWidget*>(item + QStringLiteral("__") + fieldName);
}

QLineEdit* FilterPanel::expressionInput(const QString& item) const {
  auto it = byItem_.find(item);
  return it == byItem_.end() ? nullptr : it->expression;
}

QLabel* FilterPanel::expressionError(const QString& item) const {
  auto it = byItem_.find(item);
  return it == byItem_.end() ? nullptr : it->error;
}

void FilterPanel::inputChanged(const QString& item) {
  // The item is the one captured when the input was connected. Changes on a card that is not shown
  // are dropped here; their values still count when filterText() is next asked for that item.
  if (resetting_ || item != item_) return;
  emit filterChanged(item, filterText(item));
}

}  // namespace qm::gui
