#include <QImage>
#include <QtTest>

#include <filesystem>

#include "common/cli_run.h"
#include "gui_test_support.h"

namespace fs = std::filesystem;

// "quillmark gui" hands its arguments to the desktop program beside it as a list, so folder
// names with blanks, quotes or shell characters arrive as they are.
class GuiCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void startsTheDesktopProgramWithItsArguments() {
    auto root = qm::testing::scratchDir("gui_command", "odd names");
    const fs::path dir = root / "my shop; $(echo no) 'x'";
    fs::copy(fs::path(QM_SOURCE_DIR) / "examples" / "shop", dir, fs::copy_options::recursive);
    fs::remove_all(dir / ".code");
    const fs::path shots = root / "shots & more";
    auto run = qm::testing::runProgram(QM_CLI_PATH, {"gui", "--screenshot", shots.string(), dir.string()}, root / "run",
                                       {.env = {{"QT_QPA_PLATFORM", "offscreen"}}});
    QVERIFY2(run.exitCode == 0, run.err.c_str());
    for (const char* name : {"start-page.png", "import-report.png", "workspace-summary.png", "data-browser-filter.png",
                             "code-viewer.png", "object-viewer.png"}) {
      const QImage image(QString::fromStdString((shots / name).string()));
      QVERIFY2(!image.isNull() && image.width() > 300, name);
    }
    // The project was made in the folder named, and nowhere else.
    QVERIFY(fs::exists(dir / ".code" / "project.xml"));
    QVERIFY(!fs::exists(root / "my shop;"));
  }

  void aMissingProjectFolderEndsWithAMessage() {
    auto root = qm::testing::scratchDir("gui_command", "missing");
    auto run = qm::testing::runProgram(QM_CLI_PATH, {"gui", "--screenshot", (root / "shots").string(), (root / "none").string()},
                                       root / "run", {.env = {{"QT_QPA_PLATFORM", "offscreen"}}});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.find("is not a directory") != std::string::npos, run.err.c_str());
  }
};

QTEST_MAIN(GuiCommandTest)
#include "gui_command_test.moc"
