/*
 * Runs an import of the project's PHP code on a worker thread and shows its phases in a dialog.
 * start() checks the folder, the connection, an existing snapshot and the vendor directories
 * first, and only then hands the run to the worker. The worker's events write to a state guarded
 * by a mutex and queue showProgress(), which copies that state and updates the widgets.
 * finishRun() closes a run, whether it succeeded, failed or threw. While active_ is true a second
 * start and closing the dialog are refused, and stopFlag_ is how the worker is asked to end.
 */
#include "gui/form_php_code_import_main.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "db/data_base.h"
#include "gui/form_confirm.h"
#include "gui/form_show_message.h"
#include "gui/gui_metrics.h"
#include "gui/worker_thread.h"
#include "import/import_project.h"
#include "project/app_data.h"
#include "qm_version.h"

namespace qm::gui {

namespace {

// The phase's enum value indexes the progress arrays and the bar table in showProgress(). A new
// phase needs a larger count, a place in that table and a case in setPhaseBold().
constexpr int kPhaseCount = 5;

int phaseIndex(import::ImportPhase phase) { return static_cast<int>(phase); }

QLabel* panel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFrameShape(QFrame::StyledPanel);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A label normally asks for enough width to show its whole text; this small explicit minimum
  // keeps a long path from widening the dialog.
  label->setMinimumWidth(1);
  return label;
}

QString fromText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// What the settings of the open project give an import.
import::ImportSettings importSettings(project::AppData& appData) {
  auto& project = appData.project();
  import::ImportSettings settings;
  settings.dir = project.dir();
  settings.vendorDirs = project.vendorDirs;
  settings.phpExtensions = import::importExtensions(project.phpExtensions);
  settings.maxFileSizeKb = project.maxFileSize;
  settings.maxTokenizerTimeMs = project.maxTokenizerTime;
  settings.programVersion = kProgramVersion;
  settings.databaseName = project.getDataBaseName();
  return settings;
}

}  // namespace

// The worker's latest progress, handed to the window in at most one queued call at a time,
// so a run over many files cannot flood the event queue.
struct ProgressState {
  std::array<int, kPhaseCount> max{};
  std::array<int, kPhaseCount> index{};
  // Tells a phase that has not begun from one that stands at index 0.
  std::array<bool, kPhaseCount> started{};
  std::string foundPath;
  std::string currentFile;
  std::string message;
};

// Held through a shared_ptr, of which the worker's callbacks keep copies, so it lasts as long as
// any of them. The mutex guards both the state and the flag.
struct FormPHPCodeImportMain::Progress {
  std::mutex mutex;
  ProgressState state;
  // True from the moment showProgress() is queued until that call takes its copy.
  bool pending = false;
};

FormPHPCodeImportMain::FormPHPCodeImportMain(project::AppData& appData, QWidget* parent)
    : QDialog(parent), appData_(appData), progress_(std::make_shared<Progress>()) {
  setObjectName(QStringLiteral("FormPHPCodeImportMain"));
  setWindowTitle(QStringLiteral("Import"));

  findGroup_ = new QGroupBox(QStringLiteral("Find PHP files in directory  "), this);
  foundPath_ = panel(findGroup_);
  (new QVBoxLayout(findGroup_))->addWidget(foundPath_);

  parseGroup_ = new QGroupBox(QStringLiteral(" Read and parse PHP files  "), this);
  fileBar_ = new QProgressBar(parseGroup_);
  currentFile_ = panel(parseGroup_);
  auto* parseLayout = new QVBoxLayout(parseGroup_);
  parseLayout->addWidget(fileBar_);
  parseLayout->addWidget(currentFile_);

  nodeGroup_ = new QGroupBox(QStringLiteral(" Building node tree "), this);
  nodeBar_ = new QProgressBar(nodeGroup_);
  (new QVBoxLayout(nodeGroup_))->addWidget(nodeBar_);

  dpcGroup_ = new QGroupBox(QStringLiteral(" Dependencies "), this);
  dpcBar_ = new QProgressBar(dpcGroup_);
  dpcCountBar_ = new QProgressBar(dpcGroup_);
  auto* dpcLayout = new QVBoxLayout(dpcGroup_);
  dpcLayout->addWidget(dpcBar_);
  dpcLayout->addWidget(dpcCountBar_);

  message_ = panel(this);

  start_ = new QPushButton(QStringLiteral("Start"), this);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  start_->setDefault(true);
  // Without this a focused Stop or Close would become the default button and react to Enter; now
  // they need a click or the space bar.
  stop_->setAutoDefault(false);
  close_->setAutoDefault(false);
  connect(start_, &QPushButton::clicked, this, &FormPHPCodeImportMain::start);
  connect(stop_, &QPushButton::clicked, this, &FormPHPCodeImportMain::requestStop);
  // After a successful import the dialog ends as accepted, which is how the caller of showModal()
  // learns that there is a new snapshot.
  connect(close_, &QPushButton::clicked, this, [this] {
    if (importReady_)
      accept();
    else
      QDialog::reject();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(findGroup_);
  layout->addWidget(parseGroup_);
  layout->addWidget(nodeGroup_);
  layout->addWidget(dpcGroup_);
  layout->addWidget(message_);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(dpiScaled(this, 620), sizeHint().height());
  // Comes last because it touches the bars, buttons and groups made above.
  reset();
}

FormPHPCodeImportMain::~FormPHPCodeImportMain() { stopFlag_ = true; }

int FormPHPCodeImportMain::showModal(bool isUpdate) {
  openFor(isUpdate);
  return exec();
}

void FormPHPCodeImportMain::openFor(bool isUpdate) {
  // reset() puts the project name in the title, so it has to run before the title for the mode is
  // set below.
  reset();
  importReady_ = false;
  runStarted_ = false;
  isUpdate_ = isUpdate;
  setWindowTitle(isUpdate ? QStringLiteral("Update snapshot") : QStringLiteral("Create snapshot"));
  foundPath_->clear();
  message_->clear();
  start_->setFocus();
}

// Used before and after a run. The found path and the message are left alone, so they stay
// readable once a run has ended; openFor() and start() clear them.
void FormPHPCodeImportMain::reset() {
  setWindowTitle(QString::fromStdString(appData_.project().getName()));
  currentFile_->clear();
  for (auto* bar : {fileBar_, nodeBar_, dpcBar_, dpcCountBar_}) {
    // A range of 0 to 1 with value 0 draws an empty bar; 0 to 0 would make Qt show a busy
    // animation.
    bar->setRange(0, 1);
    bar->setValue(0);
  }
  start_->setEnabled(true);
  stop_->setEnabled(false);
  close_->setVisible(true);
  for (auto* group : {findGroup_, parseGroup_, nodeGroup_, dpcGroup_}) {
    QFont font = group->font();
    font.setBold(false);
    group->setFont(font);
  }
  active_ = false;
}

// Both dependency phases share one group, so making one normal also affects the other.
void FormPHPCodeImportMain::setPhaseBold(import::ImportPhase phase, bool bold) {
  QGroupBox* group = nullptr;
  switch (phase) {
    case import::ImportPhase::FindFiles: group = findGroup_; break;
    case import::ImportPhase::ParseFiles: group = parseGroup_; break;
    case import::ImportPhase::NodeTree: group = nodeGroup_; break;
    case import::ImportPhase::DpcRows:
    case import::ImportPhase::DpcCounts: group = dpcGroup_; break;
  }
  QFont font = group->font();
  font.setBold(bold);
  group->setFont(font);
}

void FormPHPCodeImportMain::start() {
  if (active_) return;
  auto settings = importSettings(appData_);
  // Checked before connecting: the embedded store would otherwise make the folder again.
  if (!QFileInfo(QString::fromStdString(settings.dir)).isDir()) {
    FormShowMessage::showModal(this, QStringLiteral("Import stopped"), QStringLiteral("Project directory not found"));
    return;
  }
  db::DataBaseConfig config = appData_.dataBaseConfig();
  // The copied connection settings are pointed at this project's own database.
  config.dataBaseName = settings.databaseName;
  auto dataBase = std::make_shared<db::DataBase>(config);
  if (!dataBase->connect()) {
    FormShowMessage::showModal(this, QStringLiteral("Import stopped"),
                               QStringLiteral("Can't connect to server: ") + fromText(dataBase->lastConnectError()));
    return;
  }
  auto run = std::make_shared<import::ImportRun>(settings, *dataBase);
  try {
    // Only a full import over a valid snapshot asks; an update skips the question. The lookup can
    // throw, hence the try, and a "no" leaves before any run has started.
    if (!isUpdate_ && run->hasValidSnapshot() &&
        !FormConfirm::showModal(this, QStringLiteral("Continue?"), QStringLiteral("The active project data will be cleared.")))
      return;
  } catch (const std::exception& e) {
    FormShowMessage::showModal(this, QStringLiteral("Import stopped"), QString::fromUtf8(e.what()));
    return;
  }
  const std::string missing = run->missingVendorDirs();
  if (!missing.empty()) {
    FormShowMessage::showModal(this, QStringLiteral("Vendor dir(s)not found; edit in \"Project Options\""), fromText(missing));
    return;
  }

  {
    std::lock_guard lock(progress_->mutex);
    // Without this the first update would show the bars and texts of the previous run. The pending
    // flag is left as it is, because a call still in the queue clears it itself.
    progress_->state = {};
  }
  import::ImportOptions options;
  options.mode = isUpdate_ ? import::ImportMode::Update : import::ImportMode::Full;
  options.stop = &stopFlag_;
  options.events = progressEvents();
  // A stop asked for in an earlier run would otherwise still be set and reach this one.
  stopFlag_ = false;
  // Set before the worker starts, because showProgress() drops updates while this is false.
  active_ = true;
  importReady_ = false;
  runStarted_ = true;
  start_->setEnabled(false);
  stop_->setEnabled(true);
  close_->setVisible(false);
  foundPath_->clear();
  message_->clear();
  stop_->setFocus();
  emit codeImportStarted();

  auto result = std::make_shared<import::ImportResult>();
  // Both lambdas hold the run and its connection, so these outlive start(). The result is filled
  // by the worker and read in finishRun(); if execute() throws, the exception arrives as error
  // instead.
  runOnWorker(
      this, [run, dataBase, result, options] { *result = run->execute(options); },
      [this, result, run, dataBase](std::exception_ptr error) { finishRun(*result, error); });
}

import::ImportEvents FormPHPCodeImportMain::progressEvents() {
  import::ImportEvents events;
  auto progress = progress_;
  // If indexes 7, 8 and 9 arrive before the window gets its turn, the first queues a call and the
  // others only change the state, so one update shows 9.
  auto post = [this, progress] {
    // Called with the mutex held.
    if (progress->pending) return;
    progress->pending = true;
    postToObject(this, [this] { showProgress(); });
  };
  events.onStart = [progress, post](import::ImportPhase phase, int max) {
    std::lock_guard lock(progress->mutex);
    progress->state.started[phaseIndex(phase)] = true;
    progress->state.max[phaseIndex(phase)] = max;
    progress->state.index[phaseIndex(phase)] = 0;
    post();
  };
  events.onProgress = [progress, post](import::ImportPhase phase, int index, const std::string& text) {
    std::lock_guard lock(progress->mutex);
    progress->state.index[phaseIndex(phase)] = index;
    // Only the parse phase has a panel for its text; the text of other phases is dropped.
    if (phase == import::ImportPhase::ParseFiles) progress->state.currentFile = " " + text;
    post();
  };
  events.onFoundPath = [progress, post](const std::string& text) {
    std::lock_guard lock(progress->mutex);
    progress->state.foundPath = text;
    post();
  };
  events.onMessage = [progress, post](const std::string& text) {
    std::lock_guard lock(progress->mutex);
    progress->state.message = text;
    post();
  };
  return events;
}

void FormPHPCodeImportMain::showProgress() {
  ProgressState shown;
  {
    std::lock_guard lock(progress_->mutex);
    // Cleared under the same lock as the copy, so an event that comes later queues a new call and
    // its change is not lost.
    progress_->pending = false;
    // Working on a copy lets the mutex go before the widgets are touched, so the worker does not
    // wait for them.
    shown = progress_->state;
  }
  // A queued call can arrive after the run has ended and the dialog was reset. It must not paint
  // old values, but it has already cleared the flag, so the next run can post.
  if (!active_) return;
  // In the order of the phases; finding files has no bar, so its place is null.
  const std::array<QProgressBar*, kPhaseCount> bars{nullptr, fileBar_, nodeBar_, dpcBar_, dpcCountBar_};
  int running = -1;
  for (int i = 0; i < kPhaseCount; ++i) {
    if (!shown.started[i]) continue;
    // Ends as the highest phase that has started: with 0, 1 and 2 started it is 2.
    running = i;
    if (bars[i]) {
      // A phase with nothing to do has max 0 and gets the range 0 to 1, not the busy animation. An
      // index past the end is cut off: 45 of 40 shows as 40.
      bars[i]->setRange(0, qMax(1, shown.max[i]));
      bars[i]->setValue(qMin(shown.index[i], qMax(1, shown.max[i])));
    }
  }
  // The caption of the phase that runs is bold, the others normal.
  for (int i = 0; i < kPhaseCount; ++i) setPhaseBold(static_cast<import::ImportPhase>(i), false);
  // Must follow the loop that makes all captions normal: clearing phase 4 after setting phase 3
  // would take the bold off their shared group.
  if (running >= 0) setPhaseBold(static_cast<import::ImportPhase>(running), true);
  foundPath_->setText(fromText(shown.foundPath));
  currentFile_->setText(fromText(shown.currentFile));
  message_->setText(fromText(shown.message));
}

void FormPHPCodeImportMain::finishRun(const import::ImportResult& result, std::exception_ptr error) {
  // Shows the final state while active_ is still true; after reset() this call would change
  // nothing on screen.
  showProgress();
  lastResult_ = result;
  // An exception overrides whatever the result says, so lastResult_ reports a failure with its
  // text.
  if (error) {
    lastResult_.success = false;
    lastResult_.errorMsg = exceptionText(error).toStdString();
  }
  const bool success = lastResult_.success;
  if (success) currentFile_->clear();
  reset();
  importReady_ = success;
  if (success) {
    FormShowMessage::showModal(this, QStringLiteral("Import ready"), fromText(lastResult_.report()));
  } else {
    std::string text = lastResult_.errorMsg;
    // The line break is added only after an existing error text: "E" becomes "E", a break and the
    // note, while an empty text becomes the note alone.
    if (lastResult_.earlierSnapshotKept) text += (text.empty() ? "" : "\r\n") + std::string(import::kEarlierSnapshotKept);
    FormShowMessage::showModal(this, QStringLiteral("Import stopped"), fromText(text));
  }
  close_->setFocus();
  emit runFinished(success);
}

void FormPHPCodeImportMain::requestStop() {
  if (!active_) return;
  // The run goes on while the question is open, and a yes only sets the flag. The worker ends by
  // itself and finishRun() reports it. If the run finishes first, the flag stays set until start()
  // clears it.
  if (FormConfirm::showModal(this, QStringLiteral("Stop PHP code import?"), QStringLiteral("User clicked button \"Stop\".")))
    stopFlag_ = true;
}

void FormPHPCodeImportMain::reject() {
  // Escape closes the window only when no run is active.
  if (active_) return;
  QDialog::reject();
}

void FormPHPCodeImportMain::closeEvent(QCloseEvent* event) {
  // Closing from the title bar is refused during a run just as Escape is; the Close button is
  // hidden then, which leaves Stop.
  if (active_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace qm::gui
