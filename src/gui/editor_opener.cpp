/*
 * Turns a path and line into a running editor. openInEditor() checks the file, has
 * browse::buildEditorLaunch() choose program and arguments, then either starts that program
 * detached or hands the file to the desktop. associatedPhpEditor() feeds that choice by asking
 * xdg-mime for a desktop id and reading the program from its desktop file; it keeps no state, so
 * each call asks again.
 */
#include "gui/editor_opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

#include "browse/editor_launch.h"

namespace qm::gui {

QString associatedPhpEditor() {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) return {};
  QProcess query;
  query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/x-php")});
  // Blocks the calling thread for up to three seconds; a timeout or a non-zero exit counts as no
  // association.
  if (!query.waitForFinished(3000) || query.exitCode() != 0) return {};
  const QString desktopId = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
  if (desktopId.isEmpty()) return {};
  const QString desktopFile =
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
  QFile file(desktopFile);
  if (desktopFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  QTextStream in(&file);
  bool inEntry = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // Each group header switches the flag, so an Exec line of another group, such as a desktop
    // action, is passed over.
    if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
    if (!inEntry || !line.startsWith(QLatin1String("Exec="))) continue;
    const QString program =
        QString::fromStdString(browse::programOfDesktopExec(line.mid(5).toStdString()));
    // A program with a path must be executable itself; a bare name is searched for in PATH.
    if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
  }
  return {};
}

QString openInEditor(const std::string& path, int lineNr, const std::string& projectRoot,
                     const std::string& editorCommand) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isFile()) return QStringLiteral("File \"") + file + QStringLiteral("\" not found.");
  // The association is looked up only without a configured command, which spares starting
  // xdg-mime.
  const browse::EditorLaunch launch = browse::buildEditorLaunch(
      path, lineNr, editorCommand,
      editorCommand.empty() ? associatedPhpEditor().toStdString() : std::string());
  if (launch.useDefaultHandler) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return {};
    return QStringLiteral("No program opens \"") + file + QStringLiteral("\".");
  }
  QStringList arguments;
  for (const std::string& a : launch.arguments) arguments << QString::fromStdString(a);
  const QString program = QString::fromStdString(launch.program);
  if (QProcess::startDetached(program, arguments, QString::fromStdString(projectRoot))) return {};
  return QStringLiteral("The editor \"") + program + QStringLiteral("\" could not be started.");
}

}  // namespace qm::gui
