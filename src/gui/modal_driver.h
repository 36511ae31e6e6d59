#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace qm::gui {

// Answers modal windows for an unattended run (screenshots, tests): every few milliseconds
// the active modal window is offered to the handlers in order until one takes it.
class ModalDriver : public QObject {
  Q_OBJECT

 public:
  // A handler looks at the modal window and returns true when it dealt with it.
  using Handler = std::function<bool(QWidget* modal)>;

  explicit ModalDriver(QObject* parent = nullptr);
  void addHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
  // Every message shown (message + "\n" + info), in order.
  const QStringList& messages() const { return messages_; }
  // Accepts every message dialog after recording it (on unless switched off).
  void setAcceptMessages(bool accept) { acceptMessages_ = accept; }

  // Runs the event loop until `done` holds or the time is up; returns `done()`.
  static bool waitUntil(const std::function<bool()>& done, int timeoutMs);

 private:
  void dispatch();

  QTimer* timer_ = nullptr;
  std::vector<Handler> handlers_;
  QStringList messages_;
  QPointer<QWidget> lastSeen_;
  bool acceptMessages_ = true;
};

}  // namespace qm::gui
