/*
 * Runs imports through the real windows and checks what the user sees and what ends up in the
 * snapshot. A test copies the shop example, creates a project on it and clicks a snapshot button,
 * while a ModalDriver with the handlers of driveImport operates the modal windows that open. What
 * those handlers see goes into an ImportWatch, which the test reads after the click returns.
 * Handlers must therefore be registered before the click, and the watch has to live as long as
 * they can be called. Further tests cover stopped, invalid and vanished projects and a MySQL
 * server that drops its connections.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "common/cli_run.h"
#include "common/mysql_test_env.h"
#include "db/data_base.h"
#include "gui/data_browser_widget.h"
#include "gui/form_code_data_loader.h"
#include "gui/mem_table_model.h"
#include "gui/form_confirm.h"
#include "gui/form_edit_setup.h"
#include "gui/form_main.h"
#include "gui/form_php_code_import_main.h"
#include "gui/form_project.h"
#include "gui_test_support.h"
#include "import/import_project.h"
#include "import/summary_data.h"
#include "project/app_data.h"
#include "store/code_db_data.h"

using namespace qm;
using namespace qm::gui;
namespace fs = std::filesystem;

namespace {

// Extra classes, so a run lasts long enough to be watched and stopped.
void addGeneratedFiles(const fs::path& dir, int count) {
  // Every file declares one class, so the count adds equally to the files and the classes of the
  // snapshot.
  fs::create_directories(dir / "src" / "gen");
  for (int i = 0; i < count; ++i) {
    std::ofstream(dir / "src" / "gen" / ("C" + std::to_string(i) + ".php"))
        << "<?php\nnamespace Gen;\n\nclass C" << i << " extends Base\n{\n    public function run(int $a): int\n    {\n"
        << "        $b = $a * 2;\n        return strlen(\"x\") + $b;\n    }\n}\n";
  }
}

// What one import through the window saw.
struct ImportWatch {
  bool sawActiveRun = false;
  // Starts true and is only ever and-ed, so a single sighting of a disabled Stop button turns it
  // false for good. It also stays true if no run was seen, which is why sawActiveRun is checked
  // with it.
  bool stopAlwaysEnabled = true;
  bool escapeKeptWindow = false;
  int largestFileBarMax = 0;
  bool sawBoldCaption = false;
  QString foundPath;
  QString messagePanel;
};

// Drives the import window: Start, watching the run, an optional Stop once files are being
// read, Yes to every question, then Close.
void driveImport(ModalDriver& driver, ImportWatch& watch, bool stopDuringRun) {
  // The handler outlives this function and is called many times, so its progress lives in shared
  // flags instead of locals. The watch is captured by reference.
  auto started = std::make_shared<bool>(false);
  auto stopAsked = std::make_shared<bool>(false);
  driver.addHandler([](QWidget* modal) {
    auto* confirm = qobject_cast<FormConfirm*>(modal);
    if (!confirm) return false;
    confirm->accept();
    return true;
  });
  // Each call takes one step, chosen by the state of the window: the first clicks Start, calls
  // during the run only observe or stop it, and the first call after the run reads the panels and
  // closes the window.
  driver.addHandler([&watch, started, stopAsked, stopDuringRun](QWidget* modal) {
    auto* window = qobject_cast<FormPHPCodeImportMain*>(modal);
    if (!window) return false;
    if (!*started) {
      *started = true;
      // The flag is set before the click, so a call that comes in while the click is still being
      // handled does not press Start again.
      window->startButton()->click();
      return true;
    }
    if (window->isActive()) {
      // Escape is sent once, at the first sight of the active run, before sawActiveRun is set
      // below.
      if (!watch.sawActiveRun) {
        // Escape does not close the window while a run is active.
        QTest::keyClick(window, Qt::Key_Escape);
        watch.escapeKeptWindow = window->isVisible();
      }
      watch.sawActiveRun = true;
      watch.stopAlwaysEnabled &= window->stopButton()->isEnabled();
      watch.largestFileBarMax = qMax(watch.largestFileBarMax, window->fileBar()->maximum());
      for (auto* group : window->findChildren<QGroupBox*>()) watch.sawBoldCaption |= group->font().bold();
      // A file bar above zero shows that reading has begun, so Stop lands inside the run;
      // stopAsked keeps it to one click.
      if (stopDuringRun && !*stopAsked && window->fileBar()->value() > 0) {
        *stopAsked = true;
        window->stopButton()->click();
      }
      return true;
    }
    // The panel texts are copied before Close is clicked, while the window is certainly still
    // there.
    watch.foundPath = window->foundPathPanel()->text();
    watch.messagePanel = window->messagePanel()->text();
    window->closeButton()->click();
    return true;
  });
}

// Changes the project's database over a connection of its own, behind the back of the open window.
// If connecting fails, QVERIFY records the failure and returns from this helper, not from the
// calling test.
void executeSql(FormMain& window, const std::string& sql) {
  db::DataBaseConfig config = window.appData().dataBaseConfig();
  db::DataBase connection(config);
  QVERIFY(connection.connect());
  connection.setDatabaseName(window.appData().project().getDataBaseName());
  connection.execute(sql);
}

// The rows that tell two snapshots of the same tree apart: per-table counts, and the files and
// classes with their ids in order.
QStringList snapshotRows(const fs::path& dir, const fs::path& configFile) {
  import::ImportProject project;
  // An error becomes a single row of text, so a comparison with a real snapshot fails visibly.
  if (!import::openImportProject(dir.string(), configFile.string(), project).empty()) return {"cannot open"};
  db::DataBase connection(project.dbConfig);
  if (!connection.connect()) return {"cannot connect"};
  connection.setDatabaseName(project.settings.databaseName);
  QStringList rows;
  for (const auto& row : import::loadSummaryRows(connection))
    rows << QString("summary %1 %2 %3 %4").arg(QString::fromStdString(row.name)).arg(row.tValue).arg(row.pValue).arg(row.vValue);
  // Sorting by id fixes the order, so a file or class that got another id shows up as a
  // difference; md5 brings in the file contents.
  for (const char* sql : {"SELECT id, name, md5 FROM file ORDER BY id", "SELECT id, namespace, name FROM class ORDER BY id",
                          "SELECT id, name, error_msg FROM file_error ORDER BY id"}) {
    auto cursor = connection.openQuery(sql);
    while (cursor->next()) {
      QStringList fields;
      for (int c = 0; c < cursor->columnCount(); ++c) fields << QString::fromStdString(std::string(cursor->text(c)));
      rows << fields.join('|');
    }
  }
  return rows;
}

// Opens a main window and makes a project in the folder, accepting each confirmation. The config
// file lies beside the project folder, not in it. The driver ends with this function, so tests add
// their own; the result is null if creating failed.
std::unique_ptr<FormMain> createdProject(const fs::path& dir) {
  auto window = qm::testing::mainWindow(dir.parent_path() / "config.ini");
  ModalDriver driver;
  driver.addHandler([](QWidget* modal) {
    auto* confirm = qobject_cast<FormConfirm*>(modal);
    if (!confirm) return false;
    confirm->accept();
    return true;
  });
  if (!window->createProject(qm::testing::qpath(dir))) return nullptr;
  return window;
}

}  // namespace

class ImportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qm::testing::useTestSettings(); }

  void importShowsProgressThenTheReport() {
    auto dir = qm::testing::shopCopy("gui_import", "progress");
    addGeneratedFiles(dir, 1500);
    auto window = createdProject(dir);
    QVERIFY(window);
    FormProject* workspace = window->workspace();
    auto driver = std::make_unique<ModalDriver>();
    ImportWatch watch;
    driveImport(*driver, watch, false);
    // The click is expected to last until the import window is closed, since the messages and the
    // watch are read right after it.
    workspace->createSnapshotButton()->click();
    const QStringList messages = driver->messages();
    driver.reset();

    QVERIFY(watch.sawActiveRun);
    QVERIFY(watch.stopAlwaysEnabled);
    QVERIFY(watch.escapeKeptWindow);
    QVERIFY(watch.sawBoldCaption);
    // The 1500 generated files come on top of the example's own, so the bar's range must exceed
    // 1500.
    QVERIFY(watch.largestFileBarMax > 1500);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("Import ready\nTime reading files "), qPrintable(messages.first()));
    QVERIFY(messages.first().contains("\nTotal time "));
    QCOMPARE(watch.messagePanel, QString(" Number of files with import errors: 1"));

    QVERIFY(workspace->hasValidSnapshot());
    QVERIFY(workspace->tabs()->isTabVisible(FormProject::DataTab));
    QVERIFY(workspace->codeData().dataSetFile().isLoaded);
    QCOMPARE(workspace->tabs()->currentIndex(), int(FormProject::SummaryTab));
    const QString summary = workspace->summaryBrowser()->toPlainText();
    QVERIFY2(summary.contains(qm::testing::qpath(dir)), qPrintable(summary));
    QVERIFY(summary.contains("Class"));
    // The data tab browses the workspace's own snapshot.
    QVERIFY(workspace->dataBrowser()->showItem("Class"));
    // One class for each generated file and seven from the shop example.
    QCOMPARE(workspace->dataBrowser()->model("Class")->rowCount(), 1500 + 7);

    // The window runs the same import as the command line: a CLI run over a copy of the same
    // tree writes the same rows with the same ids.
    auto cliDir = qm::testing::shopCopy("gui_import", "progress_cli");
    addGeneratedFiles(cliDir, 1500);
    const auto cliConfig = cliDir.parent_path() / "config.ini";
    auto cli = qm::testing::runProgram(QM_CLI_PATH, {"--config", cliConfig.string(), "check", cliDir.string()},
                                       cliDir.parent_path() / "run");
    QVERIFY2(cli.exitCode == 1, cli.err.c_str());  // 1: the example's broken file
    const QStringList guiRows = snapshotRows(dir, dir.parent_path() / "config.ini");
    // Two lists holding the same error text would compare equal, so the size is checked first.
    // Generated files and classes alone give 3000 rows.
    QVERIFY(guiRows.size() > 3000);
    QCOMPARE(guiRows, snapshotRows(cliDir, cliConfig));

    // Nothing changed since, the file that had an error included: an update reads nothing
    // and keeps the snapshot.
    ModalDriver updateDriver;
    ImportWatch update;
    driveImport(updateDriver, update, false);
    workspace->updateSnapshotButton()->click();
    QCOMPARE(update.foundPath, QString(" No changed files found"));
    // value(0) yields an empty string when there was no message, so the check fails instead of
    // reading past the end.
    QVERIFY(updateDriver.messages().value(0).startsWith("Import ready\n"));
    QVERIFY(workspace->hasValidSnapshot());

    // The tab last shown comes back with the project in the next run.
    workspace->tabs()->setCurrentIndex(FormProject::DataTab);
    window->close();
    // The first window is gone before the second is made on the same config file, so what it
    // remembers has to come from stored settings.
    window.reset();
    auto again = qm::testing::mainWindow(dir.parent_path() / "config.ini");
    // The button may become enabled only after events have run, so this waits for it instead of
    // checking once.
    QTRY_VERIFY(again->reopenLastProjectButton()->isEnabled());
    again->reopenLastProjectButton()->click();
    QCOMPARE(again->workspace()->tabs()->currentIndex(), int(FormProject::DataTab));
  }

  void stoppedImportLeavesNoValidSnapshot() {
    auto dir = qm::testing::shopCopy("gui_import", "stop");
    // Many more files than in the other test, so the run is still going when Stop is clicked after
    // the first progress.
    addGeneratedFiles(dir, 6000);
    auto window = createdProject(dir);
    QVERIFY(window);
    FormProject* workspace = window->workspace();
    ModalDriver driver;
    ImportWatch watch;
    driveImport(driver, watch, true);
    workspace->createSnapshotButton()->click();
    // The whole list is compared: one message, with no reason after the line break, unlike the run
    // whose folder is missing.
    QCOMPARE(driver.messages(), QStringList{"Import stopped\n"});
    // The workspace shows the project again after a stopped run, without the data.
    QVERIFY(!workspace->hasValidSnapshot());
    QVERIFY(!workspace->tabs()->isTabVisible(FormProject::DataTab));
    QVERIFY(workspace->summaryBrowser()->toPlainText().startsWith("No data found"));
  }

  // Each row damages a finished snapshot in one way; the test below runs once for each.
  void snapshotThatIsNotValidIsNotLoaded_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("other program version") << "UPDATE project SET version = '0.0.0.1'";
    QTest::newRow("not completed") << "UPDATE project SET is_completed = '0'";
  }
  void snapshotThatIsNotValidIsNotLoaded() {
    QFETCH(QString, sql);
    // The row's tag becomes part of the folder name, with blanks replaced, as in
    // "invalid_not_completed", so the rows do not share a project.
    auto dir = qm::testing::shopCopy("gui_import", "invalid_" + QString(QTest::currentDataTag()).replace(' ', '_').toStdString());
    auto window = createdProject(dir);
    QVERIFY(window);
    FormProject* workspace = window->workspace();
    {
      ModalDriver driver;
      ImportWatch watch;
      driveImport(driver, watch, false);
      workspace->createSnapshotButton()->click();
      QVERIFY(workspace->hasValidSnapshot());
    }
    executeSql(*window, sql.toStdString());
    // The change was made directly in the database, so the project is set again to have the
    // workspace read it. Setting it succeeds even though the snapshot is refused.
    QVERIFY(workspace->setProject());
    QVERIFY(!workspace->hasValidSnapshot());
    QVERIFY(!workspace->tabs()->isTabVisible(FormProject::DataTab));
    QVERIFY(workspace->summaryBrowser()->toPlainText().startsWith("No data found"));
  }

  void projectFolderVanishedBeforeTheImport() {
    auto dir = qm::testing::shopCopy("gui_import", "vanished");
    auto window = createdProject(dir);
    QVERIFY(window);
    // The folder is moved away after the project was opened, so the import itself has to notice.
    fs::rename(dir, dir.parent_path() / "gone");
    ModalDriver driver;
    ImportWatch watch;
    driveImport(driver, watch, false);
    window->workspace()->createSnapshotButton()->click();
    QVERIFY(!driver.messages().isEmpty());
    QCOMPARE(driver.messages().first(), QString("Import stopped\nProject directory not found"));
    QVERIFY(!window->workspace()->hasValidSnapshot());
    // Nothing was made again where the project was.
    QVERIFY(!fs::exists(dir));
  }

  void mysqlSetupImportAndServerGoneWhileLoading() {
    auto server = qm::testing::mySqlTestServer();
    if (!server) {
      // Without a server the test is skipped, unless the environment demands one; then the absence
      // is a failure.
      if (qm::testing::mySqlRequired()) QFAIL("QM_TEST_MYSQL_HOST is not set");
      QSKIP("no MariaDB server: run ./run-tests");
    }
    auto dir = qm::testing::shopCopy("gui_import", "mysql");
    const auto config = dir.parent_path() / "config.ini";
    auto window = qm::testing::mainWindow(config);

    // Setup: a wrong password fails, the right one connects, and neither test changes the
    // settings; Save writes them.
    {
      FormEditSetup setup(window->appData().config(), window.get());
      ModalDriver driver;
      int step = 0;
      bool hostUnchanged = false;
      QStringList answers;
      // Runs after each finished connection test, keeps the messages so far and moves the step on:
      // 0 to 1 after the wrong password, 2 to 3 after the right one.
      connect(&setup, &FormEditSetup::connectionTested, this, [&](bool) { answers = driver.messages(); ++step; });
      driver.addHandler([&](QWidget* modal) {
        if (modal != &setup || !setup.testConnectionButton()->isEnabled()) return false;
        // Filling in the host also closes this branch, so the wrong password is not submitted
        // again while step is still 0.
        if (step == 0 && setup.hostEdit()->text().isEmpty()) {
          setup.hostEdit()->setText(QString::fromStdString(server->host));
          setup.portEdit()->setValue(server->port);
          setup.userEdit()->setText(QString::fromStdString(server->user));
          setup.passwordEdit()->setText("wrong-password");
          setup.testConnectionButton()->click();
        } else if (step == 1) {
          // Read between the two tests, when the form already holds a host but nothing was saved.
          hostUnchanged = window->appData().config().database().host.empty();
          setup.passwordEdit()->setText(QString::fromStdString(server->password));
          // No branch handles step 2, so the handler does nothing until the second answer raises
          // it to 3.
          step = 2;
          setup.testConnectionButton()->click();
        } else if (step == 3) {
          setup.saveButton()->click();
        }
        return true;
      });
      QCOMPARE(setup.showModal(), int(QDialog::Accepted));
      QVERIFY(hostUnchanged);
      QCOMPARE(answers.size(), 2);
      // The fixed text is 30 characters long with its line break, so more than 31 means that a
      // reason follows it.
      QVERIFY2(answers[0].startsWith("Can't connect to MySQL server\n") && answers[0].size() > 31, qPrintable(answers[0]));
      QCOMPARE(answers[1], QString("Successfully connected to the database.\n"));
    }
    QCOMPARE(window->appData().config().database().host, server->host);
    QVERIFY(fs::exists(config));

    {
      ModalDriver driver;
      driver.addHandler([](QWidget* modal) {
        auto* confirm = qobject_cast<FormConfirm*>(modal);
        if (!confirm) return false;
        confirm->accept();
        return true;
      });
      QVERIFY(window->createProject(qm::testing::qpath(dir)));
    }
    FormProject* workspace = window->workspace();
    const std::string dataBaseName = window->appData().project().getDataBaseName();
    {
      ModalDriver driver;
      ImportWatch watch;
      driveImport(driver, watch, false);
      workspace->createSnapshotButton()->click();
      QVERIFY2(driver.messages().value(0).startsWith("Import ready\n"), qPrintable(driver.messages().join('|')));
    }
    QVERIFY(workspace->hasValidSnapshot());
    QVERIFY(workspace->summaryBrowser()->toPlainText().contains(QString::fromStdString(dataBaseName)));
    // No embedded store was written.
    QVERIFY(!fs::exists(dir / ".code" / (dataBaseName + ".sqlite")));

    // The server drops the workspace's connections once loading is under way.
    db::DataBase killer(server->config());
    QVERIFY(killer.connect());
    {
      ModalDriver driver;
      bool killed = false;
      // Acts once, when the loader window first appears; the flag also proves later that loading
      // was really interrupted.
      driver.addHandler([&](QWidget* modal) {
        if (!qobject_cast<FormCodeDataLoader*>(modal) || killed) return false;
        killed = true;
        // Picks the connections that use the project's database and leaves out the one asking, so
        // it does not end itself.
        auto rows = killer.openQuery("SELECT id FROM information_schema.processlist WHERE db = ? AND id <> CONNECTION_ID()",
                                     {dataBaseName});
        while (rows->next()) killer.execSql("KILL " + std::to_string(rows->integer(0)));
        return true;
      });
      // The result is not looked at here; the checks below tell the failed load by the missing
      // snapshot, the message and the hidden tab.
      workspace->setProject();
      QVERIFY(killed);
      QVERIFY(!workspace->hasValidSnapshot());
      QVERIFY2(driver.messages().value(0).startsWith("Can't load the snapshot data\n"), qPrintable(driver.messages().join('|')));
      QVERIFY(!workspace->tabs()->isTabVisible(FormProject::DataTab));
    }
    // Nothing was lost: with the server back, the project shows its snapshot again.
    QVERIFY(workspace->setProject());
    QVERIFY(workspace->hasValidSnapshot());
    QVERIFY(workspace->tabs()->isTabVisible(FormProject::DataTab));
    // The database lives on the server, not in the scratch folder, so it has to be dropped
    // explicitly.
    killer.execSql("DROP DATABASE IF EXISTS `" + dataBaseName + "`");
  }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
