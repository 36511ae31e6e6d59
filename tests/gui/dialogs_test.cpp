/*
 * Exercises the confirm, message, directory selection, project options and database setup dialogs
 * through their widgets and checks what they show, return and store. Where a modal dialog or
 * message is expected, a ModalDriver is created before the call that opens it: its handlers act on
 * the widget and return true when they have dealt with it, and message texts collect in
 * messages(). Slots ending in _data supply the rows for the slot with the same base name. Tests
 * that touch the disk use scratch folders of different names, so their files don't mix.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

#include "gui/form_confirm.h"
#include "gui/form_edit_project.h"
#include "gui/form_edit_setup.h"
#include "gui/form_select_dir.h"
#include "gui/form_show_message.h"
#include "gui/modal_driver.h"
#include "gui_test_support.h"
#include "project/app_config.h"
#include "project/app_project.h"

using namespace qm;
using namespace qm::gui;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing::useTestSettings(); }

  void confirmAddsQuestionMarkOnce_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("shown");
    QTest::newRow("without") << "Create project" << "Create project?";
    QTest::newRow("with") << "Continue?" << "Continue?";
  }
  void confirmAddsQuestionMarkOnce() {
    QFETCH(QString, question);
    QFETCH(QString, shown);
    FormConfirm dialog;
    dialog.setQuestion(question, {});
    QCOMPARE(dialog.question(), shown);
    QVERIFY(!dialog.infoVisible());
    // The first call passes an empty info text and the second "details", so the same dialog must
    // go from hidden to visible info.
    dialog.setQuestion(question, "details");
    QVERIFY(dialog.infoVisible());
  }

  void confirmAnswersNoOnEscape() {
    ModalDriver driver;
    // The handler goes in before showModal, because that call returns only after the dialog
    // closes; Escape must then come back as false.
    driver.addHandler([](QWidget* modal) {
      if (!qobject_cast<FormConfirm*>(modal)) return false;
      QTest::keyClick(modal, Qt::Key_Escape);
      return true;
    });
    QVERIFY(!FormConfirm::showModal(nullptr, "Stop PHP code import?"));
  }

  void messageInfoGroupOnlyWithText() {
    FormShowMessage dialog;
    dialog.setMessage("Import ready", "Time reading files 0 seconds\r\nTotal time 0 seconds");
    dialog.show();
    QVERIFY(dialog.infoVisible());
    QCOMPARE(dialog.infoText(), QString("Time reading files 0 seconds\nTotal time 0 seconds"));
    QCOMPARE(dialog.height(), 272);
    // The same dialog is reused, so the empty info text must both hide the group and shrink the
    // window below the 272 pixels it had before.
    dialog.setMessage("Selected dir is readonly", {});
    QVERIFY(!dialog.infoVisible());
    QVERIFY(dialog.height() < 272);
  }

  void selectDirStates() {
    auto root = testing::scratchDir("gui_dialogs", "select_dir");
    std::filesystem::create_directories(root / "plain" / "child");
    std::filesystem::create_directories(root / "plain" / ".git");
    std::filesystem::create_directories(root / "plain" / "$recycle");
    std::filesystem::create_directories(root / "project" / ".code");

    FormSelectDir dialog;
    // The root folder has nothing above it and can't be selected, even in create mode.
    dialog.setSelectedDirName("/", true);
    QVERIFY(!dialog.dirUpButton()->isEnabled());
    QVERIFY(!dialog.selectButton()->isEnabled());

    struct Case {
      const char* dir;
      bool create;
      bool selectable;
      bool marked;
    };
    // Create mode accepts a folder without .code and open mode one with it, while the project mark
    // ignores the mode. For example, "project" in create mode is marked but not selectable.
    for (const Case& c : {Case{"plain", true, true, false}, Case{"plain", false, false, false},
                          Case{"project", true, false, true}, Case{"project", false, true, true}}) {
      dialog.setSelectedDirName(testing::qpath(root / c.dir), c.create);
      const QString where = QString("%1 in %2 mode").arg(c.dir, c.create ? "create" : "open");
      QVERIFY2(dialog.selectButton()->isEnabled() == c.selectable, qPrintable(where));
      QVERIFY2(dialog.isMarkedAsProject() == c.marked, qPrintable(where));
      QVERIFY(dialog.dirUpButton()->isEnabled());
    }
    // The title belongs to the last case of the loop, which is in open mode, so the order of the
    // cases matters here.
    QCOMPARE(dialog.windowTitle(), QString("Open project - select an existing root directory"));

    // Hidden folders are left out; a double click opens the folder, "Dir Up" goes back.
    dialog.setSelectedDirName(testing::qpath(root / "plain"), true);
    QCOMPARE(dialog.list()->rowCount(), 1);
    QCOMPARE(dialog.list()->item(0, 0)->text(), QString("child"));
    emit dialog.list()->cellDoubleClicked(0, 0);
    QCOMPARE(dialog.selectedDirName(), testing::qpath(root / "plain" / "child"));
    dialog.dirUpButton()->click();
    QCOMPARE(dialog.selectedDirName(), testing::qpath(root / "plain"));
  }

  void selectDirMissingFolderKeepsTheShownOne() {
    auto root = testing::scratchDir("gui_dialogs", "select_missing");
    FormSelectDir dialog;
    dialog.setSelectedDirName(testing::qpath(root), true);
    ModalDriver driver;
    QVERIFY(!dialog.showDir(testing::qpath(root / "gone")));
    QCOMPARE(driver.messages(), QStringList{"Directory not accessible.\n"});
    QCOMPARE(dialog.selectedDirName(), testing::qpath(root));
  }

  void cleanVendorDirs_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("lines");
    // Lines are trimmed, blank ones dropped, and outer slashes of either kind become one leading
    // "/". So "//x//" gives "/x", while the backslash inside \third\party stays.
    QTest::newRow("slashes and blanks") << " /lib/ \n\n\\third\\party\\ \n  \n//x//" << QStringList{"/lib", "/third\\party", "/x"};
    QTest::newRow("empty") << "\n \n" << QStringList{};
  }
  void cleanVendorDirs() {
    QFETCH(QString, memo);
    QFETCH(QStringList, lines);
    QCOMPARE(FormEditProject::cleanVendorDirs(memo), lines);
  }

  void projectOptionsSaveOnlyAfterAChange() {
    auto root = testing::scratchDir("gui_dialogs", "options");
    project::AppProject project;
    project.setDir(root.string());
    QVERIFY(project.saveProject().empty());
    FormEditProject dialog(project);
    dialog.fill(false);
    QVERIFY(!dialog.saveButton()->isEnabled());
    dialog.vendorDirsEdit()->setPlainText("lib/\n\n/tools");
    dialog.maxFileSizeEdit()->setValue(900);
    QVERIFY(dialog.saveButton()->isEnabled());
    dialog.saveButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.vendorDirsEdit()->toPlainText(), QString("/lib\n/tools"));

    // A second AppProject reads the folder again, so the values compared come from disk and not
    // from the edited object. Lines that the edit field separates by \n are stored with \r\n.
    project::AppProject reread;
    reread.setDir(root.string());
    QVERIFY(reread.loadProject().empty());
    QCOMPARE(reread.vendorDirs, std::string("/lib\r\n/tools"));
    QVERIFY(reread.useVendorSubdir);
    QCOMPARE(reread.maxFileSize, 900);
  }

  void projectOptionsCancelWithChangesAsks() {
    auto root = testing::scratchDir("gui_dialogs", "options_cancel");
    project::AppProject project;
    project.setDir(root.string());
    FormEditProject dialog(project);
    dialog.fill(false);
    dialog.show();
    dialog.maxTokenizerTimeEdit()->setValue(60);
    ModalDriver driver;
    // Captured by reference, so the same handler answers No to the first click and Yes to the
    // second.
    bool answerYes = false;
    QStringList asked;
    driver.addHandler([&](QWidget* modal) {
      auto* confirm = qobject_cast<FormConfirm*>(modal);
      if (!confirm) return false;
      asked << confirm->question();
      answerYes ? confirm->accept() : confirm->reject();
      return true;
    });
    dialog.cancelButton()->click();
    QCOMPARE(asked, QStringList{"Data changed, close without saving?"});
    QVERIFY(dialog.isVisible());
    answerYes = true;
    dialog.cancelButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  void testConnectionLeavesTheSettingsAlone() {
    auto root = testing::scratchDir("gui_dialogs", "setup");
    const std::string configFile = (root / "config.ini").string();
    project::AppConfig config(configFile);
    FormEditSetup dialog(config);
    ModalDriver driver;
    QString answer;
    driver.addHandler([&](QWidget* modal) {
      // The setup dialog itself reaches this handler too. The click happens only for that dialog,
      // before an answer is recorded and while the button is enabled; other widgets get false.
      if (modal == &dialog && answer.isEmpty() && dialog.testConnectionButton()->isEnabled() &&
          dialog.hostEdit()->text().isEmpty()) {
        dialog.userEdit()->setText("someone");
        dialog.testConnectionButton()->click();
        return true;
      }
      return false;
    });
    connect(&dialog, &FormEditSetup::connectionTested, this, [&](bool success) {
      // The message is read before reject() ends showModal; value(0) gives an empty string if none
      // was collected, so the comparison below would fail.
      answer = driver.messages().value(0);
      QVERIFY(success);
      dialog.reject();
    });
    QCOMPARE(dialog.showModal(), int(QDialog::Rejected));
    // An empty host is the embedded store, which always connects.
    QCOMPARE(answer, QString("Successfully connected to the database.\n"));
    // The typed user name must not reach the config object, nor may the connection test create the
    // file.
    QCOMPARE(config.database().userName, std::string());
    QVERIFY(!std::filesystem::exists(configFile));
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
