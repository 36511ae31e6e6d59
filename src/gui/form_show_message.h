#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm::gui {

// The message dialog every window reports through: a bold message and, when given, an
// "Info" group with the details.
class FormShowMessage : public QDialog {
  Q_OBJECT

 public:
  explicit FormShowMessage(QWidget* parent = nullptr);

  void setMessage(const QString& msg, const QString& text);
  QString message() const;
  QString infoText() const;
  bool infoVisible() const;

  // Shows the dialog modally over `parent` and returns when it is closed.
  static void showModal(QWidget* parent, const QString& msg, const QString& text = {});

 private:
  QLabel* message_ = nullptr;
  QGroupBox* info_ = nullptr;
  QPlainTextEdit* infoText_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace qm::gui
