#pragma once

#include <QObject>

#include <exception>
#include <functional>

namespace qm::gui {

// Runs `job` on a thread of its own and then `done` on the thread of `context` (the GUI
// thread for a widget), with the exception the job ended with, if any. The worker alone
// touches what the job uses until `done` runs; if `context` is gone by then, `done` is
// dropped.
void runOnWorker(QObject* context, std::function<void()> job, std::function<void(std::exception_ptr)> done);

// Calls `fn` on the thread of `context` (queued), from any thread.
void postToObject(QObject* context, std::function<void()> fn);

// The message of an exception as shown to users.
QString exceptionText(std::exception_ptr error);

}  // namespace qm::gui
