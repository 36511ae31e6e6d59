/*
 * Drives the real main window through a fixed series of screens and saves a picture of each.
 * runScreenshotTour() shows the start page, opens or creates the project, imports it and hands the
 * window to saveBrowseScreens() for the grid, code and object screens. Modal windows would block
 * this unattended run, so a ModalDriver answers them from the event loop, and its handlers report
 * back through the local flags started and reportSaved. A picture that cannot be written does not
 * end the tour at once but makes the exit code 2.
 */
#include "gui/screenshot_tour.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

#include "gui/code_file_viewer.h"
#include "gui/data_browser_widget.h"
#include "gui/dpc_viewer.h"
#include "gui/filter_panel.h"
#include "gui/form_confirm.h"
#include "gui/mem_table_model.h"
#include "gui/object_viewer.h"
#include "gui/form_main.h"
#include "gui/form_php_code_import_main.h"
#include "gui/form_project.h"
#include "gui/form_show_message.h"
#include "gui/modal_driver.h"
#include "project/app_project.h"

namespace qm::gui {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Writes the picture and prints its path, or the error, to stderr. An existing file of that name
// is replaced.
bool savePng(const QImage& image, const QString& outDir, const QString& name) {
  const QString path = QDir(outDir).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "quillmark-gui: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::fprintf(stderr, "%s\n", qPrintable(path));
  return true;
}

QImage grabImage(QWidget* widget) { return widget->grab().toImage(); }

// The condition never holds, so this runs the event loop for the whole time, letting pending
// layout, painting and timers finish before a grab.
void settle(int ms) { ModalDriver::waitUntil([] { return false; }, ms); }

// The first row of a table's grid whose field holds the value, else the first row.
int rowWith(MemTableModel* model, const char* fieldName, const char* value) {
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->textAt(row, fieldName) == value) return row;
  // An empty grid gives 0 as well, although it has no such row.
  return 0;
}

// The browse screens over the imported snapshot: a filtered grid, a method in the code
// viewer, a class in the object viewer with its dependencies.
bool saveBrowseScreens(FormMain& window, const QString& outDir) {
  FormProject* workspace = window.workspace();
  DataBrowserWidget* browser = workspace->dataBrowser();
  workspace->tabs()->setCurrentIndex(FormProject::DataTab);
  bool ok = browser->showItem(QStringLiteral("Class"));
  browser->sidePanel()->setCurrentWidget(browser->filterPanel());
  browser->filterPanel()->setValue(QStringLiteral("name"), QStringLiteral("Cart"));
  settle(300);
  // savePng() stands left of && so that it runs even after an earlier failure, while ok still
  // remembers that failure.
  ok = savePng(grabImage(&window), outDir, QStringLiteral("data-browser-filter.png")) && ok;
  // Takes the filter off again, so that it does not stay set for the steps that follow.
  browser->filterPanel()->setValue(QStringLiteral("name"), QString());

  ok = browser->showItem(QStringLiteral("Method")) && ok;
  QTableView* methods = browser->grid(QStringLiteral("Method"));
  // Selects the row first, because openCurrentRow() takes no row and works from the grid's state.
  methods->selectRow(rowWith(browser->model(QStringLiteral("Method")), "name", "withDiscount"));
  browser->openCurrentRow();
  CodeFileViewer* code = browser->codeViewer();
  code->resize(kWidth - 180, kHeight - 100);
  settle(300);
  ok = savePng(grabImage(code), outDir, QStringLiteral("code-viewer.png")) && ok;
  code->close();

  ObjectViewer* objects = browser->showObject("C", "Shop\\Order", "Checkout");
  // Without the viewer there is nothing to grab; the false result ends as exit code 2.
  if (!objects) return false;
  objects->resize(kWidth - 180, kHeight - 100);
  objects->tabs()->setCurrentWidget(objects->dependencies());
  settle(300);
  ok = savePng(grabImage(objects), outDir, QStringLiteral("object-viewer.png")) && ok;
  objects->close();
  workspace->tabs()->setCurrentIndex(FormProject::SummaryTab);
  return ok;
}

// A dialog drawn over the window it belongs to, centred, as the user sees it.
QImage dialogOver(QWidget* window, QWidget* dialog) {
  // grab() renders one widget and its children, so a dialog, being a window of its own, is missing
  // from its owner's picture and has to be painted in.
  QImage image = grabImage(window);
  const QImage front = grabImage(dialog);
  QPainter painter(&image);
  // Sizes are in device-independent units, so the centring also holds on a scaled screen. A 400 by
  // 200 dialog over a 1280 by 800 window lands at (440, 300).
  const QSizeF size = front.deviceIndependentSize();
  const QPointF topLeft((image.deviceIndependentSize().width() - size.width()) / 2,
                        (image.deviceIndependentSize().height() - size.height()) / 2);
  // A translucent shadow, shifted by 4 and painted before the dialog, so only its right and bottom
  // edges stay visible.
  painter.fillRect(QRectF(topLeft + QPointF(4, 4), size), QColor(0, 0, 0, 60));
  painter.drawImage(topLeft, front);
  return image;
}

}  // namespace

int runScreenshotTour(const QString& projectDir, const QString& outDir) {
  const QString dir = QFileInfo(projectDir.isEmpty() ? QStringLiteral("examples/shop") : projectDir).absoluteFilePath();
  if (!QFileInfo(dir).isDir()) {
    std::fprintf(stderr, "quillmark-gui: %s is not a directory\n", qPrintable(dir));
    return 2;
  }
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "quillmark-gui: cannot create %s\n", qPrintable(outDir));
    return 2;
  }
  // Settings of its own: the embedded store, no last project, whatever the user set up.
  QTemporaryDir settingsDir;
  // settingsDir is declared before the window and so destroyed after it; the folder with the
  // config file exists as long as the window does.
  FormMain window(QDir(settingsDir.path()).filePath(QStringLiteral("config.ini")));
  window.resize(kWidth, kHeight);
  window.show();
  // Gives the start page up to five seconds to appear. On a timeout the tour goes on, but the
  // result is already a failure.
  bool ok = ModalDriver::waitUntil([&] { return window.reopenLastProjectButton() != nullptr && window.isVisible(); }, 5000);
  ModalDriver::waitUntil([] { return false; }, 300);
  ok = savePng(grabImage(&window), outDir, QStringLiteral("start-page.png")) && ok;

  // Has to exist before the project is opened, as that may already bring up a modal window.
  // Handlers are asked in the order they are added, and the first that returns true ends the
  // round.
  ModalDriver driver;
  bool started = false;
  bool reportSaved = false;
  // Answers every confirmation with yes.
  driver.addHandler([](QWidget* modal) {
    auto* confirm = qobject_cast<FormConfirm*>(modal);
    if (!confirm) return false;
    confirm->accept();
    return true;
  });
  driver.addHandler([&](QWidget* modal) {
    auto* message = qobject_cast<FormShowMessage*>(modal);
    // Any other message is left to the driver, which records its text and accepts it; those texts
    // make up the error output further down.
    if (!message || message->message() != QStringLiteral("Import ready")) return false;
    if (auto* importWindow = qobject_cast<QWidget*>(message->parent()))
      reportSaved = savePng(dialogOver(importWindow, message), outDir, QStringLiteral("import-report.png"));
    // Accepted only after the grab, since the report must still be on screen for it. As this
    // handler takes the message, it does not appear in driver.messages().
    message->accept();
    return true;
  });
  driver.addHandler([&](QWidget* modal) {
    auto* importWindow = qobject_cast<FormPHPCodeImportMain*>(modal);
    if (!importWindow) return false;
    if (!started) {
      // Set before start(), so that a dispatch from an event loop running inside start() does not
      // start the import twice.
      started = true;
      importWindow->start();
    } else if (!importWindow->isActive()) {
      // Reached on a later tick, once the import is no longer active. Ticks during the import do
      // nothing but still return true.
      importWindow->closeButton()->click();
    }
    return true;
  });

  const bool opened = project::AppProject::isProjectDir(dir.toStdString()) ? window.openProject(dir) : window.createProject(dir);
  if (!opened) {
    std::fprintf(stderr, "quillmark-gui: cannot open %s: %s\n", qPrintable(dir), qPrintable(driver.messages().join(QLatin1Char(' '))));
    return 2;
  }
  window.workspace()->importSnapshot(false);
  // The flag is set only by the "Import ready" handler, so this catches an import that ended
  // without its report as well as a report picture that could not be written.
  if (!reportSaved || !window.workspace()->hasValidSnapshot()) {
    std::fprintf(stderr, "quillmark-gui: the import did not finish: %s\n", qPrintable(driver.messages().join(QLatin1Char(' '))));
    return 2;
  }
  window.workspace()->tabs()->setCurrentIndex(FormProject::SummaryTab);
  ModalDriver::waitUntil([] { return false; }, 200);
  ok = savePng(grabImage(&window), outDir, QStringLiteral("workspace-summary.png")) && ok;
  ok = saveBrowseScreens(window, outDir) && ok;
  return ok ? 0 : 2;
}

}  // namespace qm::gui
