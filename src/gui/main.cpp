#include <QApplication>
#include <QCommandLineParser>

#include "gui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessellan"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Quillmark inspects and polices PHP code bases."));
  parser.addHelpOption();
  QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Settings file to use instead of config.ini"),
                                  QStringLiteral("FILE"));
  parser.addOption(configOption);
  parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Project directory to open"), QStringLiteral("[DIR]"));
  parser.process(app);

  qm::gui::MainWindow window;
  window.showMaximized();
  return QApplication::exec();
}
