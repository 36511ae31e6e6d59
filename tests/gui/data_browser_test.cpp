/*
 * Drives the data browser through its widgets, as a user would: filters, sorting, details, CSV
 * export, and the viewers for code and objects. Before each test, init imports a fresh copy of the
 * sample project and opens a browser on it. The browser's hooks for messages, questions and
 * opening files are replaced, so no dialog waits for an answer; the messages and opened paths are
 * collected in messages_ and opened_ for the tests to check. The grids are read through their
 * models, in view order, so that a check sees filtering and sorting as they are shown.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <fstream>

#include "browse_gui_support.h"
#include "gui/code_file_viewer.h"
#include "gui/code_view.h"
#include "gui/data_browser_widget.h"
#include "gui/db_grid_list.h"
#include "gui/details_panel.h"
#include "gui/dpc_viewer.h"
#include "gui/filter_panel.h"
#include "gui/mem_table_model.h"
#include "gui/object_viewer.h"

using qm::gui::DataBrowserWidget;
using qm::gui::testing::ImportedShop;

namespace {

// The texts of one column of a grid, in view order.
QStringList columnTexts(QTableView* grid, const char* fieldName) {
  // Works only for grids whose model is a MemTableModel; textAt takes the row as the model counts
  // it now, after any filter and sort.
  auto* model = qobject_cast<qm::gui::MemTableModel*>(grid->model());
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row)
    texts << QString::fromStdString(model->textAt(row, fieldName));
  return texts;
}

// Cell rectangles are in viewport coordinates, so the events go to the viewport and not to the
// grid itself. A single click comes first, as it does with a real mouse.
void doubleClickRow(QTableView* grid, int row) {
  const QRect cell = grid->visualRect(grid->model()->index(row, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Gives the first row with this exact text, or -1 when there is none; a caller that needs the row
// checks for that.
int rowOf(QTableView* grid, const char* fieldName, const QString& value) {
  return columnTexts(grid, fieldName).indexOf(value);
}

}  // namespace

class DataBrowserTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImportedShop> shop_;
  // Built on the shop's data and application object, so it is declared after shop_ and destroyed
  // before it.
  std::unique_ptr<DataBrowserWidget> browser_;
  QStringList messages_;
  QStringList opened_;

 private slots:
  // Qt Test calls this before each test function and cleanup after it, so edits to files, filters
  // or rows don't reach the next test. The test function's name goes into the scratch folder's
  // name.
  void init() {
    shop_ = std::make_unique<ImportedShop>(QTest::currentTestFunction());
    // Exports go to the temporary folder: one of this test's own.
    qputenv("TMPDIR", QByteArray::fromStdString(shop_->root.string()));
    browser_ = std::make_unique<DataBrowserWidget>(*shop_->data, *shop_->app);
    messages_.clear();
    opened_.clear();
    browser_->showMessage = [this](const QString& msg, const QString& text) { messages_ << msg + ": " + text; };
    // Every question is answered with yes unless a test puts in its own answer.
    browser_->confirm = [](const QString&, const QString&) { return true; };
    browser_->openFile = [this](const QString& path) {
      opened_ << path;
      return true;
    };
    browser_->resize(1400, 800);
    browser_->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser_.get()));
    browser_->resetControls();
  }

  // The browser goes first, while the data and the application object it was given still exist.
  void cleanup() {
    browser_.reset();
    shop_.reset();
  }

  void browsesTablesAndTypingFiltersTheGrid() {
    QCOMPARE(browser_->currentItem(), QStringLiteral("FileError"));
    QCOMPARE(browser_->tabs()->tabText(1), QStringLiteral("Files"));
    QCOMPARE(browser_->tabs()->count(), 23);  // "Dependency data" and "Trait Use" have no tab
    // A table without a tab can still be reached by name: its grid exists and has its columns.
    QVERIFY(browser_->grid("TraitUse") && browser_->grid("TraitUse")->model()->columnCount() == 8);
    QVERIFY(browser_->showItem(QStringLiteral("Class")));
    QTableView* grid = browser_->grid(QStringLiteral("Class"));
    QCOMPARE(grid->model()->rowCount(), 7);
    QCOMPARE(browser_->rowCountLabel()->text(), QStringLiteral("7 rows"));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));

    browser_->sidePanel()->setCurrentWidget(browser_->filterPanel());
    auto* name = qobject_cast<QLineEdit*>(browser_->filterPanel()->input("Class", "name"));
    QVERIFY(name);
    QTest::keyClicks(name, "CART");  // any case
    QCOMPARE(columnTexts(grid, "name"), (QStringList{"Cart", "CartLine"}));
    QCOMPARE(browser_->rowCountLabel()->text(), QStringLiteral("2 of 7 rows"));
    qm::gui::testing::grabTo(browser_.get(), "data-browser-filter");
    // The key adds to the text already typed, giving "CARTl": "Cart" no longer contains it and
    // "CartLine" still does, in any case.
    QTest::keyClick(name, Qt::Key_L);
    QCOMPARE(columnTexts(grid, "name"), (QStringList{"CartLine"}));

    // A typed "%" or "_" is a plain character, not a wildcard.
    name->setText("%");
    QCOMPARE(grid->model()->rowCount(), 0);
    name->clear();
    QCOMPARE(grid->model()->rowCount(), 7);

    auto* isAbstract = qobject_cast<QComboBox*>(browser_->filterPanel()->input("Class", "is_abstract"));
    QVERIFY(isAbstract);
    // Index 0 is the state without a condition, which resetControls must bring back below,
    // together with all 7 rows.
    isAbstract->setCurrentIndex(1);  // "yes"
    QCOMPARE(columnTexts(grid, "name"), (QStringList{"PaymentStep"}));
    browser_->resetControls();
    browser_->showItem(QStringLiteral("Class"));
    QCOMPARE(grid->model()->rowCount(), 7);
    QCOMPARE(isAbstract->currentIndex(), 0);
  }

  void aLargeTableIsFilteredOnAWorkerThread() {
    qm::store::DataSetBase& functions = shop_->data->getDataSet("DataSetFunction", true);
    // Adding as many rows as the limit itself makes the table large enough for the worker,
    // whatever number of functions the sample project has.
    const int rows = DataBrowserWidget::kWorkerFilterRows;
    functions.disableControls();
    for (int i = 0; i < rows; ++i) {
      functions.append();
      // Every tenth row is a "render" and the others are "load": 10 gives "render10" and 11 gives
      // "load11". Both filter texts below therefore match some rows and leave others out.
      functions.fieldByName("name").setAsString((i % 10 == 0 ? "render" : "load") + std::to_string(i));
      functions.post();
    }
    functions.enableControls();
    browser_->showItem(QStringLiteral("Function"));
    QTableView* grid = browser_->grid(QStringLiteral("Function"));
    const int before = grid->model()->rowCount();
    QVERIFY(before >= rows);

    QSignalSpy applied(browser_.get(), &DataBrowserWidget::filterApplied);
    auto* name = qobject_cast<QLineEdit*>(browser_->filterPanel()->input("Function", "name"));
    name->setText("render");
    // Checked right after the text is set, without running the event loop in between, so the
    // worker's result can't have been applied yet.
    QVERIFY(browser_->isFiltering());
    QCOMPARE(grid->model()->rowCount(), before);  // the grid keeps its rows meanwhile
    name->setText("render1");                       // typed on while the worker runs
    // The text was set twice, and the test waits for two signals before it looks at the rows. What
    // counts is the last text: "render10" stays and "render20" must be gone, so a result for the
    // older text may not be what remains.
    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, 20000);
    QVERIFY(!browser_->isFiltering());
    const QStringList shown = columnTexts(grid, "name");
    QVERIFY(!shown.isEmpty());
    QVERIFY(std::all_of(shown.begin(), shown.end(), [](const QString& n) { return n.startsWith("render1"); }));
    // The label's first word is the number of rows shown, written in the locale's way, so the
    // expected number is formatted the same way.
    QCOMPARE(browser_->rowCountLabel()->text().section(' ', 0, 0), QLocale().toString(shown.size()));
  }

  void aFilterThatDoesNotParseLeavesTheGridAsItWas() {
    browser_->showItem(QStringLiteral("Method"));
    QTableView* grid = browser_->grid(QStringLiteral("Method"));
    QLineEdit* expression = browser_->filterPanel()->expressionInput("Method");
    // A valid filter goes first, so that the grid has a narrowed state that the broken ones must
    // keep.
    expression->setText("line_count > 3");
    const int narrowed = grid->model()->rowCount();
    QVERIFY(narrowed > 0);
    QLabel* error = browser_->filterPanel()->expressionError("Method");
    QVERIFY(error->isHidden());

    // Positions count from 1. This text has 13 characters with its last space, so the missing
    // value is reported at 14, just past the end.
    expression->setText("line_count > ");
    QCOMPARE(grid->model()->rowCount(), narrowed);
    QVERIFY(!error->isHidden());
    QCOMPARE(error->text(), QStringLiteral(
        "Filter error at position 14: expected a field name or a value at the end of the filter"));
    expression->setText("no_such_column = 1");
    QVERIFY(error->text().contains("no_such_column"));
    QCOMPARE(grid->model()->rowCount(), narrowed);
    // An empty expression is no error: the message goes away and the rows the filter held back
    // return.
    expression->clear();
    QVERIFY(error->isHidden());
    QVERIFY(grid->model()->rowCount() > narrowed);
  }

  void sortsByHeaderClicksDescendingThenAscending() {
    browser_->showItem(QStringLiteral("Class"));
    QTableView* grid = browser_->grid(QStringLiteral("Class"));
    const int nameColumn = browser_->gridItem("Class")->column("name");
    QStringList names = columnTexts(grid, "name");
    // The expected order is QString's own comparison, by character code and with case counting,
    // not an order by locale.
    std::sort(names.begin(), names.end());
    QStringList descending = names;
    std::reverse(descending.begin(), descending.end());
    // The header's signal is emitted directly in place of a mouse click. The first click sorts
    // descending, and further clicks switch between the two orders; a third one is descending
    // again and doesn't return to the unsorted rows.
    grid->horizontalHeader()->sectionClicked(nameColumn);
    QCOMPARE(columnTexts(grid, "name"), descending);
    grid->horizontalHeader()->sectionClicked(nameColumn);
    QCOMPARE(columnTexts(grid, "name"), names);
    grid->horizontalHeader()->sectionClicked(nameColumn);
    QCOMPARE(columnTexts(grid, "name"), descending);
    QVERIFY(grid->model()->headerData(nameColumn, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  }

  void detailsShowTheRowAndSwitchColumns() {
    browser_->showItem(QStringLiteral("Class"));
    QTableView* grid = browser_->grid(QStringLiteral("Class"));
    grid->setCurrentIndex(grid->model()->index(rowOf(grid, "name", "Checkout"), 0));
    // The panel's lines are a table of their own, with one record for a field of the current row.
    // locate moves its current record, so the value read next belongs to the field just found.
    qm::MemTable& lines = browser_->detailsPanel()->lines();
    QVERIFY(lines.locate("field_name", {"extends_class_name"}));
    QCOMPARE(lines.fieldByName("value").asString(), std::string("PaymentStep"));

    // A column hidden by default is switched on from the details.
    const int column = browser_->gridItem("Class")->column("description");
    QVERIFY(grid->isColumnHidden(column));
    QVERIFY(lines.locate("field_name", {"description"}));
    // recNo counts from 1 and toggleVisible takes a row from 0, hence the minus one.
    browser_->detailsPanel()->toggleVisible(lines.recNo() - 1);
    QVERIFY(!grid->isColumnHidden(column));
    // "name" is always shown and has no switch.
    QVERIFY(lines.locate("field_name", {"name"}));
    browser_->detailsPanel()->toggleVisible(lines.recNo() - 1);
    QVERIFY(!grid->isColumnHidden(browser_->gridItem("Class")->column("name")));

    // Back on a table, the details return to the line shown there last.
    QVERIFY(lines.locate("field_name", {"namespace"}));
    const int line = lines.recNo();
    browser_->showItem(QStringLiteral("File"));
    browser_->showItem(QStringLiteral("Class"));
    QCOMPARE(lines.recNo(), line);
  }

  void exportsTheFilteredGridAsCsv() {
    browser_->showItem(QStringLiteral("Class"));
    auto* name = qobject_cast<QLineEdit*>(browser_->filterPanel()->input("Class", "name"));
    name->setText("cart");
    const QString path = browser_->exportCsv();
    QCOMPARE(path, browser_->csvFileName("Class"));
    QCOMPARE(opened_, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // A heading and the two rows that pass the filter. A line end after the last row would make a
    // fourth, empty piece here.
    QCOMPARE(lines.size(), 3);
    // The description is in the file although its column is hidden in the grid by default: the
    // export doesn't follow the visible columns. "Cart" has none, which gives 0 and an empty field
    // in its row.
    QVERIFY(lines[0].startsWith("Name;Has description;Description;Namespace;"));
    QVERIFY(lines[1].startsWith("Cart;0;;Shop\\Order;"));
    QVERIFY(lines[2].startsWith("CartLine;"));
    QVERIFY(messages_.isEmpty());

    // Exporting again asks before overwriting; a "no" leaves the file alone.
    browser_->confirm = [](const QString& question, const QString&) { return question != "Overwrite file?"; };
    // An empty path tells that nothing was exported, here because the question was answered with
    // no.
    QCOMPARE(browser_->exportCsv(), QString());
    QFile::remove(path);
  }

  void aCsvTargetThatCannotBeWrittenGivesAMessage() {
    browser_->showItem(QStringLiteral("File"));
    // A folder where the file should go: nothing can be written there.
    const QString target = browser_->csvFileName("File");
    // The subfolder keeps the target from being an empty folder, and it shows afterwards whether
    // the failed export removed anything. The question about overwriting is answered with yes, so
    // it's the writing itself that fails.
    QVERIFY(QDir().mkpath(target + "/inside"));
    const QString path = browser_->exportCsv();
    QCOMPARE(path, QString());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("Export as CSV: Error saving file"), qPrintable(messages_[0]));
    QVERIFY(messages_[0].endsWith(target));
    QVERIFY(opened_.isEmpty());
    QVERIFY(QFileInfo(target + "/inside").isDir());  // nothing lost
    QDir(target).removeRecursively();
  }

  void doubleClickOpensTheCodeViewerAtTheRowsLine() {
    browser_->showItem(QStringLiteral("Method"));
    QTableView* grid = browser_->grid(QStringLiteral("Method"));
    const int row = rowOf(grid, "name", "withDiscount");
    QVERIFY(row >= 0);
    doubleClickRow(grid, row);
    qm::gui::CodeFileViewer* viewer = browser_->codeViewer();
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral(" /src/Catalog/Product.php"));
    QCOMPARE(viewer->codeView()->currentLineNr(), 43);
    QVERIFY(viewer->codeView()->lineText(43).contains("function withDiscount"));
    QVERIFY(viewer->codeView()->textCursor().hasSelection());
    QVERIFY(viewer->messageLabel()->isHidden());

    // "Next" steps to the next row of the table the viewer came from.
    QTest::mouseClick(viewer->button("Next"), Qt::LeftButton);
    // The expected line is read from the grid's model, so "Next" must follow the order shown in
    // the grid and not the order in the file.
    QCOMPARE(viewer->lineNr(), std::stoi(browser_->model("Method")->textAt(row + 1, "line_nr")));

    // The tokens beside the code; a click on a line selects its first token.
    viewer->showTokensBox()->setChecked(true);
    QVERIFY(viewer->tokenView()->isVisible());
    QVERIFY(viewer->tokens().recordCount() > 100);
    viewer->codeView()->selectLine(7);
    emit viewer->codeView()->lineClicked(7);
    auto* tokenModel = qobject_cast<qm::gui::MemTableModel*>(viewer->tokenView()->model());
    QCOMPARE(tokenModel->textAt(viewer->tokenView()->currentIndex().row(), "line_nr"), std::string("7"));

    // Ctrl+F finds a text in the file.
    QTest::keyClick(viewer->codeView(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(viewer->codeView()->findInput()->isVisible());
    QTest::keyClicks(viewer->codeView()->findInput(), "getPrice");
    QTest::keyClick(viewer->codeView()->findInput(), Qt::Key_Return);
    QVERIFY(viewer->codeView()->lineText(viewer->codeView()->currentLineNr()).contains("getPrice"));
    qm::gui::testing::grabTo(viewer, "code-viewer");
  }

  void openFileStartsTheEditorWithFileAndLine() {
    // An editor command that records the arguments it gets.
    const std::filesystem::path script = shop_->root / "my editor.sh";
    const std::filesystem::path record = shop_->root / "arguments.txt";
    {
      std::ofstream out(script);
      // The script writes each argument on a line of its own, so an argument split or joined on
      // the way would show in the record.
      out << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << record.string() << "\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The script's path holds a space and is quoted, so the command must be split with its quotes
    // respected. The placeholders are to be replaced by the line and the full path of the file.
    shop_->app->config().editorCommand = "\"" + script.string() + "\" --line {line} {file}";

    qm::gui::CodeFileViewer* viewer = browser_->showCode("/src/Order/Checkout.php", 22);
    QTest::mouseClick(viewer->button("Open File"), Qt::LeftButton);
    // The editor runs as a process of its own, so the test has to wait for it. The shell creates
    // the record before the first echo writes to it, hence the check for a size above 0.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(record) && std::filesystem::file_size(record) > 0, 5000);
    std::ifstream in(record);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    QCOMPARE(arguments, (std::vector<std::string>{"--line", "22", (shop_->dir / "src/Order/Checkout.php").string()}));
    QVERIFY(messages_.isEmpty());

    QTest::mouseClick(viewer->button("Copy Filename"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromStdString((shop_->dir / "src/Order/Checkout.php").string()));
    QTest::mouseClick(viewer->button("Copy Line"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().contains("public function pay(Cart $cart): bool"));
  }

  void aFileChangedOrGoneSinceTheImportIsNotShown() {
    browser_->showItem(QStringLiteral("File"));
    QTableView* grid = browser_->grid(QStringLiteral("File"));
    const int row = rowOf(grid, "name", "/src/Order/Checkout.php");
    QVERIFY(row >= 0);
    { std::ofstream(shop_->dir / "src/Order/Checkout.php", std::ios::app) << "\n// edited\n"; }
    doubleClickRow(grid, row);
    qm::gui::CodeFileViewer* viewer = browser_->codeViewer();
    QCOMPARE(viewer->messageLabel()->text(), QStringLiteral("File is changed"));
    QVERIFY(viewer->codeView()->isHidden());
    QVERIFY(!viewer->showTokensBox()->isEnabled());

    // The object viewer has a code viewer of its own, which must find the change as well.
    qm::gui::ObjectViewer* objects = browser_->showObject("C", "Shop\\Order", "Checkout");
    QVERIFY(objects);
    QCOMPARE(objects->code()->messageLabel()->text(), QStringLiteral("File is changed"));

    std::filesystem::remove(shop_->dir / "src/Order/Checkout.php");
    // The row is still in the grid, since the snapshot doesn't change with the files. The viewer
    // opened before is used again and must replace its earlier message.
    doubleClickRow(grid, row);
    QCOMPARE(viewer->messageLabel()->text(), QStringLiteral("File not found"));
    QVERIFY(viewer->codeView()->isHidden());
    // openFile returns its problem as a text, so a missing file must give one that isn't empty.
    QVERIFY(!viewer->openFile().isEmpty());
  }

  void followsADependencyAndAWhereUsedEntry() {
    browser_->showItem(QStringLiteral("Class"));
    QTableView* grid = browser_->grid(QStringLiteral("Class"));
    doubleClickRow(grid, rowOf(grid, "name", "Checkout"));
    qm::gui::ObjectViewer* viewer = browser_->objectViewer();
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("class Checkout"));
    QCOMPARE(viewer->code()->codeView()->currentLineNr(), 14);

    qm::gui::DpcViewer* dpc = viewer->dependencies();
    QTableView* dpcGrid = dpc->view();
    const int extendsRow = rowOf(dpcGrid, "object_name", "PaymentStep");
    QVERIFY(extendsRow >= 0);
    // The row for the parent class has the type "E". Its line is 14, the same as the class's own,
    // because the "extends" stands on the line that declares the class.
    QCOMPARE(qobject_cast<qm::gui::MemTableModel*>(dpcGrid->model())->textAt(extendsRow, "dpc_type"),
             std::string("E"));
    viewer->tabs()->setCurrentWidget(dpc);
    qm::gui::testing::grabTo(viewer, "object-viewer-dependencies");
    doubleClickRow(dpcGrid, extendsRow);
    QVERIFY(dpc->codeViewer() && dpc->codeViewer()->isVisible());
    QCOMPARE(dpc->codeViewer()->codeView()->currentLineNr(), 14);
    QVERIFY(dpc->codeViewer()->codeView()->lineText(14).contains("extends PaymentStep"));

    // The viewer already open is switched to the other class, so the pointer taken above is still
    // the one to ask.
    QVERIFY(browser_->showObject("C", "Shop\\Order", "Cart"));
    qm::gui::WhereUsedViewer* used = viewer->whereUsed();
    const QStringList users = columnTexts(used->view(), "object_name");
    QVERIFY2(users.contains("Checkout"), qPrintable(users.join(",")));
    const int checkoutRow = users.indexOf("Checkout");
    viewer->tabs()->setCurrentWidget(used);
    doubleClickRow(used->view(), checkoutRow);
    QVERIFY(used->codeViewer()->isVisible());
    // The line isn't fixed here: any line of the user's code that names "Cart" will do.
    const int line = used->codeViewer()->codeView()->currentLineNr();
    QVERIFY(used->codeViewer()->codeView()->lineText(line).contains("Cart"));
  }
};

QTEST_MAIN(DataBrowserTest)
#include "data_browser_test.moc"
