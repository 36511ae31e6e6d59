// How fast the data browser narrows a large table while the user types into a filter
// field: from the keystroke to the grid showing the new rows, repainted. Also the time to
// open the grid on the table and to scroll it. Run by hand (offscreen is fine):
//   QT_QPA_PLATFORM=offscreen filter_bench [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/data_browser_widget.h"
#include "gui/db_grid_list.h"
#include "gui/filter_panel.h"
#include "project/app_data.h"
#include "store/code_db_data.h"

namespace {

// Method rows shaped like a large code base's: names from a few thousand stems, a handful
// of namespaces and owners.
void fillMethods(qm::store::DataSetBase& t, int rows) {
  const char* spaces[] = {"App\\Model", "App\\Controller", "Vendor\\Lib\\Util", "-global-"};
  const char* stems[] = {"get", "set", "find", "load", "save", "build", "render", "handle"};
  const char* access[] = {"public", "protected", "private"};
  t.disableControls();
  t.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    t.append();
    t.fieldByName("name").setAsString(std::string(stems[i % 8]) + "Value" + std::to_string(i * 7919 % 100000));
    t.fieldByName("namespace").setAsString(spaces[i % 4]);
    t.fieldByName("object_type").setAsString("C");
    t.fieldByName("object_name").setAsString("Class" + std::to_string(i / 20));
    t.fieldByName("access").setAsString(access[i % 3]);
    t.fieldByName("file_id").setAsInteger(i / 40 + 1);
    t.fieldByName("line_nr").setAsInteger(i % 400 + 1);
    t.fieldByName("line_count").setAsInteger(i % 90);
    t.fieldByName("is_static").setAsBoolean(i % 7 == 0);
    t.post();
  }
  t.isLoaded = true;
  t.enableControls();
}

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 500000;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm-filter-bench";
  std::filesystem::create_directories(dir);

  qm::project::AppData appData((dir / "config.ini").string());
  qm::db::DataBaseConfig config;
  config.storageDir = dir.string();
  qm::db::DataBase dataBase(config);
  qm::store::CodeDbData data(dataBase, {});
  fillMethods(data.getDataSet("DataSetMethod"), rows);

  qm::gui::DataBrowserWidget browser(data, appData);
  browser.loadTables = [](const std::vector<std::string>&) {};
  browser.resize(1400, 800);
  browser.show();
  QApplication::processEvents();
  QTableView* grid = browser.grid(QStringLiteral("Method"));

  QElapsedTimer timer;
  timer.start();
  browser.showItem(QStringLiteral("Method"));
  grid->viewport()->repaint();
  std::printf("open the grid on %d rows: %.1f ms\n", rows, msSince(timer));

  timer.restart();
  for (int step = 1; step <= 20; ++step) {
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * step / 20);
    grid->viewport()->repaint();
  }
  std::printf("scroll one page (mean of 20 jumps): %.2f ms\n", msSince(timer) / 20);

  timer.restart();
  browser.gridItem(QStringLiteral("Method"))->clickTitle(0);
  grid->viewport()->repaint();
  std::printf("sort by a title click (first, index built): %.1f ms\n", msSince(timer));
  timer.restart();
  browser.gridItem(QStringLiteral("Method"))->clickTitle(0);
  grid->viewport()->repaint();
  std::printf("sort by a title click (second, other direction): %.1f ms\n", msSince(timer));

  bool applied = false;
  QObject::connect(&browser, &qm::gui::DataBrowserWidget::filterApplied, [&] { applied = true; });
  auto* name = qobject_cast<QLineEdit*>(browser.filterPanel()->input("Method", "name"));
  // Keystroke to repainted grid: the filter runs (on a worker for a table this large), the
  // model is read again and the visible rows are drawn.
  auto typeKey = [&](auto edit) {
    applied = false;
    timer.restart();
    edit();
    while (!applied) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    grid->viewport()->repaint();
    return msSince(timer);
  };
  std::vector<double> times;
  for (const char* text : {"g", "e", "t", "V", "a", "l", "u", "e", "4", "2"}) {
    const double ms = typeKey([&] { name->insert(QString::fromLatin1(text)); });
    times.push_back(ms);
    std::printf("typed \"%s\": %7.1f ms, %d rows shown\n", qPrintable(name->text()), ms,
                grid->model()->rowCount());
  }
  for (int i = 0; i < 3; ++i) {
    const double ms = typeKey([&] { name->backspace(); });
    times.push_back(ms);
    std::printf("erased to \"%s\": %7.1f ms, %d rows shown\n", qPrintable(name->text()), ms,
                grid->model()->rowCount());
  }
  std::sort(times.begin(), times.end());
  std::printf("keystroke to repainted grid: median %.1f ms, worst %.1f ms\n", times[times.size() / 2],
              times.back());
  std::filesystem::remove_all(dir);
  return 0;
}
