#include "gui/modal_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "gui/form_show_message.h"

namespace qm::gui {

namespace {
constexpr int kTickMs = 20;
}

ModalDriver::ModalDriver(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  // A handler may open a modal window of its own; dispatching from a timer of its own each
  // time keeps the driver answering inside that window's event loop.
  connect(timer_, &QTimer::timeout, this, [this] { QTimer::singleShot(0, this, &ModalDriver::dispatch); });
  timer_->start(kTickMs);
}

void ModalDriver::dispatch() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  for (auto& handler : handlers_)
    if (handler(modal)) return;
  auto* message = qobject_cast<FormShowMessage*>(modal);
  if (message && acceptMessages_) {
    messages_ << message->message() + QLatin1Char('\n') + message->infoText();
    message->accept();
  }
}

}  // namespace qm::gui

namespace qm::gui {

bool ModalDriver::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace qm::gui
