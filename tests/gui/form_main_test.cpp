/*
 * Drives the main window through creating, opening and reopening projects, the update check and
 * the help links, and checks button states, messages and files. Projects are copies in scratch
 * folders with config.ini beside them, so a later window built on the same config picks up what an
 * earlier one saved. A ModalDriver is set up before calls that may open a dialog, and its handlers
 * give the answers. The update check talks to a server inside the test, and opened addresses are
 * caught instead of reaching a browser.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "gui/form_confirm.h"
#include "gui/form_main.h"
#include "gui/form_project.h"
#include "gui/form_select_dir.h"
#include "gui_test_support.h"
#include "qm_gui_urls.h"
#include "qm_version.h"

using namespace qm;
using namespace qm::gui;
namespace fs = std::filesystem;

namespace {

// Receives the addresses the program hands to the desktop's default handler.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // QDesktopServices calls this by its name, passed as "open" to setUrlHandler, so it must stay a
  // slot that takes a QUrl.
  void open(const QUrl& url) { urls << url; }
};

// Answers every confirmation with Yes.
void confirmYes(ModalDriver& driver) {
  driver.addHandler([](QWidget* modal) {
    auto* confirm = qobject_cast<FormConfirm*>(modal);
    if (!confirm) return false;
    confirm->accept();
    return true;
  });
}

}  // namespace

class FormMainTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing::useTestSettings(); }

  void reopenLastProjectFollowsTheSettings() {
    auto dir = testing::shopCopy("gui_main", "reopen");
    const auto config = dir.parent_path() / "config.ini";
    {
      auto window = testing::mainWindow(config);
      QCOMPARE(window->windowTitle(), QString(" Quillmark - ") + QString(kProgramVersion));
      // The settings arrive after construction, so the spy is set up before the event loop runs.
      // Without the wait, a disabled button could just mean that they weren't loaded yet.
      QSignalSpy loaded(window.get(), &FormMain::settingsLoaded);
      QVERIFY(loaded.wait(2000));
      QVERIFY(!window->reopenLastProjectButton()->isEnabled());
      ModalDriver driver;
      confirmYes(driver);
      QVERIFY(window->createProject(testing::qpath(dir)));
      QVERIFY(window->isWorkspaceShown());
      for (auto* button : {window->createProjectButton(), window->openProjectButton(), window->reopenLastProjectButton()})
        QVERIFY(!button->isEnabled());
    }
    {
      auto window = testing::mainWindow(config);
      QTRY_VERIFY(window->reopenLastProjectButton()->isEnabled());
      window->reopenLastProjectButton()->click();
      QVERIFY(window->isWorkspaceShown());
      QCOMPARE(window->workspace()->projectLabel()->text(), QString("Project: shop"));
    }
    // config.ini still names the old folder, so the last project is known but no longer there and
    // the button must stay disabled.
    fs::rename(dir, dir.parent_path() / "moved");
    auto window = testing::mainWindow(config);
    QSignalSpy loaded(window.get(), &FormMain::settingsLoaded);
    QVERIFY(loaded.wait(2000));
    QVERIFY(!window->reopenLastProjectButton()->isEnabled());
  }

  void createProjectThroughTheDialogs() {
    auto dir = testing::shopCopy("gui_main", "create");
    auto window = testing::mainWindow(dir.parent_path() / "config.ini");
    ModalDriver driver;
    QStringList asked;
    QString title;
    driver.addHandler([&](QWidget* modal) {
      auto* select = qobject_cast<FormSelectDir*>(modal);
      if (!select) return false;
      title = select->windowTitle();
      // The handler runs more than once for this dialog: first it moves to the wanted folder, and
      // on a later call, with the path matching, it presses the select button.
      if (select->selectedDirName() != testing::qpath(dir))
        select->showDir(testing::qpath(dir));
      else
        select->selectButton()->click();
      return true;
    });
    driver.addHandler([&](QWidget* modal) {
      auto* confirm = qobject_cast<FormConfirm*>(modal);
      if (!confirm) return false;
      asked << confirm->question() + "|" + confirm->infoText();
      confirm->accept();
      return true;
    });
    window->createProjectButton()->click();
    QCOMPARE(title, QString("Create project - select the root directory"));
    QCOMPARE(asked, QStringList{"Create project?|Create project with root dir \"" + testing::qpath(dir) + "\""});
    QVERIFY(window->isWorkspaceShown());
    for (const char* file : {"project.xml", "coderules.xml", "structure.xml"})
      QVERIFY2(fs::exists(dir / ".code" / file), file);
    FormProject* workspace = window->workspace();
    // A new project has its files but no snapshot yet, so the data tab is hidden, validation is
    // off and the summary page tells how to import.
    QVERIFY(!workspace->hasValidSnapshot());
    QVERIFY(!workspace->tabs()->isTabVisible(FormProject::DataTab));
    QVERIFY(!workspace->validateSnapshotButton()->isEnabled());
    QVERIFY(workspace->summaryBrowser()->toPlainText().contains(
        "No data found, click on button \"Create Snapshot\" to import the project data"));
  }

  void createProjectRefusals() {
    auto dir = testing::shopCopy("gui_main", "refusals");
    auto window = testing::mainWindow(dir.parent_path() / "config.ini");
    ModalDriver driver;
    // The first attempt is declined and must leave neither a .code folder nor a message. The
    // second is confirmed, but an empty .code folder already marks the directory as a project.
    bool answerYes = false;
    driver.addHandler([&](QWidget* modal) {
      auto* confirm = qobject_cast<FormConfirm*>(modal);
      if (!confirm) return false;
      answerYes ? confirm->accept() : confirm->reject();
      return true;
    });
    QVERIFY(!window->createProject(testing::qpath(dir)));
    QVERIFY(!fs::exists(dir / ".code"));
    QVERIFY(driver.messages().isEmpty());

    fs::create_directories(dir / ".code");
    answerYes = true;
    QVERIFY(!window->createProject(testing::qpath(dir)));
    QCOMPARE(driver.messages(), QStringList{"Selected dir is already a project root, remove '.code' to start again\n"});
    QVERIFY(!window->isWorkspaceShown());
  }

  void projectThatCannotBeReadIsNotOpened_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad coderules.xml") << "coderules" << "is not a whole number";
    QTest::newRow("project.xml unreadable") << "project" << "project.xml";
    QTest::newRow("bad structure.xml") << "structure" << "structure.xml";
    QTest::newRow("folder vanished") << "vanished" << "Project directory not found";
  }
  void projectThatCannotBeReadIsNotOpened() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    auto dir = testing::shopCopy("gui_main", "unreadable_" + fault.toStdString());
    const auto config = dir.parent_path() / "config.ini";
    {
      // The project is created normally and its window destroyed before the files are damaged, so
      // the later window has to read them from disk.
      auto window = testing::mainWindow(config);
      ModalDriver driver;
      confirmYes(driver);
      QVERIFY(window->createProject(testing::qpath(dir)));
    }
    // A failed open must leave this file as it was, byte for byte. It's written in binary mode so
    // that \r\n isn't translated on the way.
    const std::string ignore = "<ignore>\r\n  <file name=\"/src/a.php\" rule=\"max_line_count\"/>\r\n</ignore>\r\n";
    std::ofstream(dir / ".code" / "ignore.xml", std::ios::binary) << ignore;
    if (fault == "coderules") {
      std::ofstream(dir / ".code" / "coderules.xml", std::ios::binary)
          << "<config><group name=\"method\"><rule name=\"max_line_count\">lots</rule></group></config>";
    } else if (fault == "structure") {
      std::ofstream(dir / ".code" / "structure.xml", std::ios::binary)
          << "<structure><nodes><node id=\"x\" parent_id=\"0\" node_type=\"dir\" name=\"root\" /></nodes>"
             "<params></params></structure>";
    } else if (fault == "project") {
      // A directory takes the file's name, so project.xml exists but can't be read as a file.
      fs::remove(dir / ".code" / "project.xml");
      fs::create_directories(dir / ".code" / "project.xml");
    } else {
      fs::rename(dir, dir.parent_path() / "elsewhere");
    }

    auto window = testing::mainWindow(config);
    ModalDriver driver;
    QVERIFY(!window->openProject(testing::qpath(dir)));
    QCOMPARE(driver.messages().size(), 1);
    QVERIFY2(driver.messages().first().contains(message), qPrintable(driver.messages().first()));
    QVERIFY(!window->isWorkspaceShown());
    QVERIFY(window->createProjectButton()->isEnabled());
    QVERIFY(window->openProjectButton()->isEnabled());
    // In the "vanished" case the whole folder was renamed, so there's no ignore.xml at the old
    // path to compare.
    if (fault != "vanished") QCOMPARE(testing::readBytes(dir / ".code" / "ignore.xml"), ignore);
  }

  void summaryPageReadsOnADarkPalette() {
    auto dir = qm::testing::shopCopy("gui_main", "dark");
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(dark);
    auto window = qm::testing::mainWindow(dir.parent_path() / "config.ini");
    ModalDriver driver;
    confirmYes(driver);
    QVERIFY(window->createProject(qm::testing::qpath(dir)));
    QTextBrowser* page = window->workspace()->summaryBrowser();
    const QImage image = page->viewport()->grab().toImage();
    if (qEnvironmentVariableIsSet("QM_GUI_TEST_SHOTS")) image.save(qEnvironmentVariable("QM_GUI_TEST_SHOTS") + "/dark-summary.png");
    // Restored before the image is checked, because a failing QVERIFY returns at once and would
    // leave the dark palette in place for later tests.
    QApplication::setPalette(original);
    // The page's background follows the palette, and its text is drawn in a light colour.
    QVERIFY(QColor(image.pixel(image.width() - 5, image.height() - 5)).lightness() < 60);
    // The text colour 0xf0 has lightness 240, so its pixels pass the limit of 180. Each match adds
    // 1, counted over at most 400 by 60 pixels at the top left; qMin keeps the loops inside a
    // smaller image.
    int lightPixels = 0;
    for (int y = 0; y < qMin(image.height(), 60); ++y)
      for (int x = 0; x < qMin(image.width(), 400); ++x) lightPixels += QColor(image.pixel(x, y)).lightness() > 180;
    QVERIFY(lightPixels > 20);
  }

  void checkForUpdatesTellsTheAnswer_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("message");
    const QByteArray sameVersion = QByteArray(" ") + kProgramVersion + "\r\n";  // the body is trimmed
    QTest::newRow("same version") << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(sameVersion.size()) +
                                         "\r\n\r\n" + sameVersion
                                  << "No update available";
    QTest::newRow("newer") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n9.0.0.0")
                           << "New version available (9.0.0.0)";
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                         << "New version available (HTTP 404 - Not Found)";
  }
  void checkForUpdatesTellsTheAnswer() {
    QFETCH(QByteArray, response);
    QFETCH(QString, message);
    // A one-answer HTTP server on a free loopback port.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
      QTcpSocket* socket = server.nextPendingConnection();
      // The socket pointer is captured by value because it's a local of the outer handler, which
      // has returned by the time this one runs. The objects taken by reference live until the test
      // ends.
      connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
        request += socket->readAll();
        // The request may come in pieces, so the reply waits for the blank line that ends the
        // headers.
        if (!request.contains("\r\n\r\n")) return;
        socket->write(response);
        socket->disconnectFromHost();
      });
    });
    auto dir = qm::testing::scratchDir("gui_main", "update");
    auto window = qm::testing::mainWindow(dir / "config.ini");
    ModalDriver driver;
    QSignalSpy checked(window.get(), &FormMain::updateChecked);
    window->checkForUpdates(QString("http://127.0.0.1:%1").arg(server.serverPort()));
    // The wait runs the event loop, which the test's server needs as well to accept the connection
    // and send its reply.
    QVERIFY(checked.wait(10000));
    QVERIFY2(request.startsWith("POST /get_version HTTP/1.1"), request.constData());
    QCOMPARE(driver.messages(), QStringList{message + "\n"});
  }

  void helpAndLinksOpenWithTheDefaultHandler() {
    auto dir = qm::testing::scratchDir("gui_main", "help");
    auto window = qm::testing::mainWindow(dir / "config.ini");
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    window->activateWindow();
    // The window must be active for the button to get the focus; F1 pressed on the setup button
    // then leads to the #setup part of the help.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->setupButton()->setFocus();
    QTest::keyClick(window->setupButton(), Qt::Key_F1);
    QLabel* download = nullptr;
    for (auto* label : window->startPage()->findChildren<QLabel*>())
      if (label->text().contains(">Download<")) download = label;
    QVERIFY(download);
    emit download->linkActivated(QString(kDbDownloadUrl));
    // The handlers are global and point at a local object, so they're removed before the
    // comparison, which returns from the test if it fails.
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QString(kHelpUrl) + "#setup"), QUrl(QString(kDbDownloadUrl))}));
  }

  void updateAnswer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("answer");
    QTest::newRow("ok, trimmed") << 200 << "OK" << " 1.2.3.4\r\n" << "1.2.3.4";
    QTest::newRow("not found") << 404 << "Not Found" << "page" << "HTTP 404 - Not Found";
  }
  // The answer is worked out from the three values alone, without a window or a request. Status
  // 200 gives the trimmed body; 404 gives status and reason and drops the body "page".
  void updateAnswer() {
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QString, body);
    QFETCH(QString, answer);
    QCOMPARE(FormMain::updateAnswer(status, reason, body), answer);
  }
};

// Q_OBJECT classes defined in a .cpp need their generated .moc included after them; it covers
// UrlCatcher as well as the test class.
QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"
