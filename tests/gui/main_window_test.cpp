/*
 * Opens the main window without a project and checks that its title carries the program version
 * and that reopening the last project is disabled.
 */
#include <QPushButton>
#include <QtTest>

#include "gui/main_window.h"
#include "qm_version.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startPageWithoutSettings() {
    qm::gui::MainWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral(" Quillmark - ") + QString::fromUtf8(qm::kProgramVersion));
    QVERIFY(!window.reopenLastProjectButton()->isEnabled());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
