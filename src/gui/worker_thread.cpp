/*
 * Moves a job to a thread of its own and brings its outcome back through the event loop of the
 * context object. An exception cannot cross threads by itself, so it travels as an exception_ptr
 * to done, where exceptionText() can turn it into a message.
 */
#include "gui/worker_thread.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace qm::gui {

void runOnWorker(QObject* context, std::function<void()> job, std::function<void(std::exception_ptr)> done) {
  // Shared by the worker and the finished handler, so it lives until both are through. The worker
  // writes it before the thread finishes, and it is read only afterwards.
  auto error = std::make_shared<std::exception_ptr>();
  QThread* thread = QThread::create([job = std::move(job), error] {
    try {
      job();
    } catch (...) {
      *error = std::current_exception();
    }
  });
  QPointer<QObject> guard(context);
  QObject::connect(thread, &QThread::finished, context, [thread, error, done = std::move(done), guard] {
    thread->deleteLater();
    if (guard) done(*error);
  });
  // Without a receiver left, the thread still has to be freed.
  QObject::connect(context, &QObject::destroyed, thread, [thread] {
    // Destroying the context blocks here until the job has ended, since a running QThread must not
    // be deleted.
    thread->wait();
    thread->deleteLater();
  });
  thread->start();
}

void postToObject(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// A null pointer, meaning the job succeeded, gives an empty text.
QString exceptionText(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace qm::gui
