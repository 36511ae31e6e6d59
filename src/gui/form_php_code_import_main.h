#pragma once

#include <QDialog>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "import/import_run.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qm::project {
class AppData;
}

namespace qm::gui {

// The import window: creates or updates the project's snapshot on a worker thread through
// the same import run the command line uses, showing the phases, their progress and the
// messages; Stop asks, then ends the run at its next step.
class FormPHPCodeImportMain : public QDialog {
  Q_OBJECT

 public:
  FormPHPCodeImportMain(project::AppData& appData, QWidget* parent = nullptr);
  ~FormPHPCodeImportMain() override;

  // Resets and shows the window in the mode; Accepted after a finished run, else Rejected.
  int showModal(bool isUpdate);
  // Opens the window without waiting (tests and screenshots drive it from the outside).
  void openFor(bool isUpdate);

  // Presses "Start": the checks, then the run on its worker.
  void start();
  // Presses "Stop": asks, and sets the stop flag on Yes.
  void requestStop();

  bool isActive() const { return active_; }
  bool importReady() const { return importReady_; }
  // A run went past its checks and began writing, whether it finished or not.
  bool runStarted() const { return runStarted_; }
  const import::ImportResult& lastResult() const { return lastResult_; }

  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* closeButton() const { return close_; }
  QProgressBar* fileBar() const { return fileBar_; }
  QProgressBar* nodeBar() const { return nodeBar_; }
  QProgressBar* dpcBar() const { return dpcBar_; }
  QProgressBar* dpcCountBar() const { return dpcCountBar_; }
  QLabel* foundPathPanel() const { return foundPath_; }
  QLabel* currentFilePanel() const { return currentFile_; }
  QLabel* messagePanel() const { return message_; }

  void reject() override;

 signals:
  // A run has started writing (OnCodeImportStartEvent).
  void codeImportStarted();
  // A run has ended and its message ("Import ready" or "Import stopped") was shown.
  void runFinished(bool success);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Progress;

  void reset();
  void setPhaseBold(import::ImportPhase phase, bool bold);
  import::ImportEvents progressEvents();
  void showProgress();
  void finishRun(const import::ImportResult& result, std::exception_ptr error);

  project::AppData& appData_;
  bool isUpdate_ = false;
  bool active_ = false;
  bool importReady_ = false;
  bool runStarted_ = false;
  std::atomic<bool> stopFlag_{false};
  import::ImportResult lastResult_;
  std::shared_ptr<Progress> progress_;

  QGroupBox* findGroup_ = nullptr;
  QGroupBox* parseGroup_ = nullptr;
  QGroupBox* nodeGroup_ = nullptr;
  QGroupBox* dpcGroup_ = nullptr;
  QLabel* foundPath_ = nullptr;
  QLabel* currentFile_ = nullptr;
  QLabel* message_ = nullptr;
  QProgressBar* fileBar_ = nullptr;
  QProgressBar* nodeBar_ = nullptr;
  QProgressBar* dpcBar_ = nullptr;
  QProgressBar* dpcCountBar_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace qm::gui
