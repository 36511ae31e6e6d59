#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm::gui {

// The confirmation dialog every window asks through: a question (given a "?" when it has
// none) answered with "Yes" or "No"; "No" is the default and Escape answers it.
class FormConfirm : public QDialog {
  Q_OBJECT

 public:
  explicit FormConfirm(QWidget* parent = nullptr);

  void setQuestion(const QString& question, const QString& text);
  QString question() const;
  QString infoText() const;
  bool infoVisible() const;

  // True when the user answered "Yes".
  static bool showModal(QWidget* parent, const QString& question, const QString& text = {});

 private:
  QLabel* question_ = nullptr;
  QGroupBox* info_ = nullptr;
  QPlainTextEdit* infoText_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
};

}  // namespace qm::gui
