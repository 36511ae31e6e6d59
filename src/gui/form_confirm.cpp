/*
 * Asks a yes/no question in a modal dialog, with an optional block of details below it. The static
 * showModal() builds a dialog on the stack, fills it through setQuestion() and maps the result to
 * a bool, so anything other than "Yes", including Escape, counts as "No".
 */
#include "gui/form_confirm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/gui_metrics.h"

namespace qm::gui {

FormConfirm::FormConfirm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Confirm"));
  setObjectName(QStringLiteral("FormConfirm"));
  question_ = new QLabel(this);
  question_->setWordWrap(true);
  QFont larger = question_->font();
  larger.setPointSizeF(larger.pointSizeF() + 2);
  question_->setFont(larger);

  info_ = new QGroupBox(QStringLiteral(" Info "), this);
  infoText_ = new QPlainTextEdit(info_);
  infoText_->setReadOnly(true);
  infoText_->setFrameShape(QFrame::NoFrame);
  // Tab passes over the details and moves between the buttons; a click still allows selecting text
  // to copy.
  infoText_->setFocusPolicy(Qt::ClickFocus);
  auto* infoLayout = new QVBoxLayout(info_);
  infoLayout->addWidget(infoText_);

  yes_ = new QPushButton(QStringLiteral("Yes"), this);
  no_ = new QPushButton(QStringLiteral("No"), this);
  // Keeps "Yes" from becoming the default button when it gets the focus, so Enter stays with "No".
  yes_->setAutoDefault(false);
  no_->setDefault(true);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes_);
  buttons->addWidget(no_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question_);
  layout->addWidget(info_, 1);
  layout->addStretch();
  layout->addLayout(buttons);
}

// Can be called again on the same dialog: text, size, visibility and focus are all set anew.
// "Delete" becomes "Delete?", while "Delete?" stays as it is.
void FormConfirm::setQuestion(const QString& question, const QString& text) {
  question_->setText(question.endsWith(QLatin1Char('?')) ? question : question + QLatin1Char('?'));
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  infoText_->setPlainText(lines);
  info_->setVisible(!text.isEmpty());
  resize(dpiScaled(this, 480), dpiScaled(this, text.isEmpty() ? 140 : 272));
  no_->setFocus();
}

QString FormConfirm::question() const { return question_->text(); }
QString FormConfirm::infoText() const { return infoText_->toPlainText(); }
// isHidden() reflects the explicit hiding alone; isVisible() would be false until the dialog
// itself is on screen.
bool FormConfirm::infoVisible() const { return !info_->isHidden(); }

bool FormConfirm::showModal(QWidget* parent, const QString& question, const QString& text) {
  FormConfirm dialog(parent);
  dialog.setQuestion(question, text);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qm::gui
