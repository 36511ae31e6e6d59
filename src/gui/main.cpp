/*
 * Starts the desktop program: it sets up the application object, reads the command line, and then
 * either runs the screenshot tour or opens the main window. The application object comes first,
 * because the parser and the windows rely on it. Exceptions that escape while an event is
 * delivered end in a message dialog, after which the event loop continues.
 */
#include <QApplication>
#include <QCommandLineParser>

#include <exception>

#include "gui/app_icons.h"
#include "gui/form_main.h"
#include "gui/form_show_message.h"
#include "gui/gui_settings.h"
#include "gui/screenshot_tour.h"

namespace {

// Errors no handler caught reach the user in the message dialog; the program goes on.
class Application : public QApplication {
 public:
  using QApplication::QApplication;

  // The dialog is placed over the active window, or has no parent when there is none. Returning
  // false reports the event as not handled.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      qm::gui::FormShowMessage::showModal(activeWindow(), QStringLiteral("Error"), QString::fromUtf8(e.what()));
    } catch (...) {
      qm::gui::FormShowMessage::showModal(activeWindow(), QStringLiteral("Error"), QStringLiteral("Unknown error"));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessellan"));
  QApplication::setDesktopFileName(QStringLiteral("quillmark"));
  QApplication::setWindowIcon(qm::gui::AppIcons::application());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Quillmark inspects and polices PHP code bases."));
  parser.addHelpOption();
  QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Settings file to use instead of config.ini"),
                                  QStringLiteral("FILE"));
  QCommandLineOption screenshotOption(
      QStringLiteral("screenshot"),
      QStringLiteral("Import DIR (default examples/shop) and write PNGs of the main screens into FOLDER, then quit"),
      QStringLiteral("FOLDER"));
  parser.addOption(configOption);
  parser.addOption(screenshotOption);
  parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Project directory to open"), QStringLiteral("[DIR]"));
  // For --help or an unknown option this call prints its text and ends the process, so the code
  // below sees valid options only.
  parser.process(app);
  const QStringList positional = parser.positionalArguments();
  const QString dir = positional.isEmpty() ? QString() : positional.first();

  // The tour returns before the main window is created, so neither the config option nor the saved
  // geometry is used for it.
  if (parser.isSet(screenshotOption))
    return qm::gui::runScreenshotTour(dir, parser.value(screenshotOption));

  qm::gui::FormMain window(parser.value(configOption));
  if (!dir.isEmpty()) window.setStartProject(dir);
  // On a first start nothing is stored, and stored data may be rejected by restoreGeometry(); in
  // both cases the window opens maximized.
  const QByteArray geometry = qm::gui::guiSettings().value(qm::gui::kGeometryKey).toByteArray();
  if (!geometry.isEmpty() && window.restoreGeometry(geometry))
    window.show();
  else
    window.showMaximized();
  return QApplication::exec();
}
