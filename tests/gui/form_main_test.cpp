#include <QPushButton>
#include <QtTest>

#include "gui/form_main.h"
#include "qm_version.h"

class FormMainTest : public QObject {
  Q_OBJECT

 private slots:
  void startPageWithoutSettings() {
    qm::gui::FormMain window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral(" Quillmark - ") + QString::fromUtf8(qm::kProgramVersion));
    QVERIFY(!window.reopenLastProjectButton()->isEnabled());
  }
};

QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"
