#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

// The "Filters" tab of the data browser: one card of inputs per table, built from the
// table's columns and the field catalogue. Any change of an input of the shown card emits
// filterChanged with the filter text of all its inputs.
class FilterPanel : public QWidget {
  Q_OBJECT

 public:
  explicit FilterPanel(store::CodeDbData& codeData, QWidget* parent = nullptr);

  // Shows the inputs of one table ("Class"); an item without a card shows an empty card.
  void setItem(const QString& item);
  const QString& item() const { return item_; }
  // Puts the value into the text input of a column of the shown table (which filters).
  void setValue(const QString& fieldName, const QString& value);
  // Empties every input of every table; emits nothing.
  void reset();

  // The filter text of a table's inputs.
  QString filterText(const QString& item) const;
  // The card's free expression, as typed.
  QString expressionText(const QString& item) const;
  // A message under the card's expression input; "" removes it.
  void setExpressionError(const QString& item, const QString& message);

  // Inputs by item + "__" + column, and the card's expression input.
  QWidget* input(const QString& item, const QString& fieldName) const;
  QLineEdit* expressionInput(const QString& item) const;
  QLabel* expressionError(const QString& item) const;

 signals:
  void filterChanged(const QString& item, const QString& filterText);

 private:
  struct Input {
    std::string fieldName;
    QLineEdit* text = nullptr;
    QComboBox* choice = nullptr;
    QSpinBox* number = nullptr;
  };
  struct Card {
    QWidget* page = nullptr;
    std::vector<Input> inputs;
    QLineEdit* expression = nullptr;
    QLabel* error = nullptr;
  };

  QWidget* buildCard(store::CodeDbData& codeData, const QString& item, Card& card);
  void inputChanged(const QString& item);

  QStackedWidget* cards_;
  QWidget* emptyCard_;
  QMap<QString, Card> byItem_;
  QString item_;
  bool resetting_ = false;
};

}  // namespace qm::gui
