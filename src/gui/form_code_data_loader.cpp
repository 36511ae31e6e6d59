/*
 * Runs a dataset load behind a modal progress window. showModal() resets the display, schedules
 * execute() and enters the dialog's event loop; execute() starts the loader on a worker, whose
 * callbacks post their progress back to the dialog. The completion function ends the loop with
 * accept or reject, and that is the value showModal() returns.
 */
#include "gui/form_code_data_loader.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/gui_metrics.h"
#include "gui/worker_thread.h"
#include "store/code_data_loader.h"
#include "store/code_db_data.h"

namespace qm::gui {

namespace {
constexpr int kStartDelayMs = 300;
constexpr int kCloseDelayMs = 300;
}  // namespace

FormCodeDataLoader::FormCodeDataLoader(store::CodeDbData& codeData, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), codeData_(codeData) {
  setObjectName(QStringLiteral("FormCodeDataLoader"));
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  bar_ = new QProgressBar(frame);
  text_ = new QLabel(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(bar_);
  inner->addWidget(text_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  resize(dpiScaled(this, 360), sizeHint().height());
}

int FormCodeDataLoader::showModal(const std::vector<std::string>& dataSetNames) {
  dataSetNames_ = dataSetNames;
  errorText_.clear();
  text_->clear();
  bar_->setRange(0, 1);
  bar_->setValue(0);
  // Scheduled before exec(), which blocks until the dialog ends; the timer fires inside its event
  // loop.
  QTimer::singleShot(kStartDelayMs, this, &FormCodeDataLoader::execute);
  return exec();
}

void FormCodeDataLoader::reject() {
  // The load cannot be broken off half-way; Escape waits for it.
  if (!running_) QDialog::reject();
}

void FormCodeDataLoader::execute() {
  running_ = true;
  // Shared with the worker function, since execute() returns while the load is still running.
  auto loader = std::make_shared<store::CodeDataLoader>(codeData_);
  loader->onStart = [this](int count) {
    postToObject(this, [this, count] {
      // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator.
      bar_->setRange(0, qMax(1, count));
      bar_->setValue(0);
    });
  };
  loader->onProgress = [this](int nr, const std::string& name) {
    postToObject(this, [this, nr, text = QString::fromStdString(name)] {
      bar_->setValue(nr);
      text_->setText(QStringLiteral("loading dataset ") + text);
    });
  };
  runOnWorker(
      this, [loader, names = dataSetNames_] { loader->execute(names); },
      [this](std::exception_ptr error) {
        // Cleared first, so that reject() lets the dialog close again.
        running_ = false;
        bar_->setValue(bar_->maximum());
        repaint();
        if (error) {
          errorText_ = exceptionText(error);
          QDialog::reject();
          return;
        }
        QTimer::singleShot(kCloseDelayMs, this, &QDialog::accept);
      });
}

}  // namespace qm::gui
