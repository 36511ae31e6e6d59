/*
 * Shows a message in a modal dialog, with an optional box for longer details. showModal() is the
 * usual way in: it creates the dialog, fills it through setMessage(), which also chooses the size,
 * and blocks until the dialog is closed.
 */
#include "gui/form_show_message.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/gui_metrics.h"

namespace qm::gui {

namespace {
// Sizes at 96 DPI; setMessage() scales them to the screen.
constexpr int kHeightWithInfo = 272;
constexpr int kWidth = 480;
}  // namespace

FormShowMessage::FormShowMessage(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Message"));
  setObjectName(QStringLiteral("FormShowMessage"));
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);

  info_ = new QGroupBox(QStringLiteral(" Info "), this);
  infoText_ = new QPlainTextEdit(info_);
  infoText_->setReadOnly(true);
  infoText_->setFrameShape(QFrame::NoFrame);
  // The details can be clicked to select and copy text, but Tab does not stop there.
  infoText_->setFocusPolicy(Qt::ClickFocus);
  auto* infoLayout = new QVBoxLayout(info_);
  infoLayout->addWidget(infoText_);

  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(info_, 1);
  layout->addLayout(buttons);
}

// The visibility of the group is set before the size is computed, because the size hint leaves out
// hidden widgets. With details the height is fixed at the scaled 272 pixels; without them it
// follows the message.
void FormShowMessage::setMessage(const QString& msg, const QString& text) {
  message_->setText(msg);
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  infoText_->setPlainText(lines);
  info_->setVisible(!text.isEmpty());
  const int width = dpiScaled(this, kWidth);
  if (text.isEmpty()) {
    // Without the info group the window shrinks to the message and the button.
    setMinimumSize(0, 0);
    adjustSize();
    resize(width, sizeHint().height());
  } else {
    resize(width, dpiScaled(this, kHeightWithInfo));
  }
  // Gives the button the focus, so the keyboard can close the dialog at once.
  ok_->setFocus();
}

QString FormShowMessage::message() const { return message_->text(); }
QString FormShowMessage::infoText() const { return infoText_->toPlainText(); }
// Tests isHidden() because isVisible() would be false for the group as long as the dialog itself
// is not shown.
bool FormShowMessage::infoVisible() const { return !info_->isHidden(); }

void FormShowMessage::showModal(QWidget* parent, const QString& msg, const QString& text) {
  FormShowMessage dialog(parent);
  dialog.setMessage(msg, text);
  dialog.exec();
}

}  // namespace qm::gui
