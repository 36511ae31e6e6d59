/*
 * Checks how the grids lay out and draw the rows of an in-memory table. Each test builds its own
 * MemTable, puts a MemTableModel over it and compares what the model, the column renderers or the
 * view give back with known values. Two tests go through a real QTableView wrapped in a
 * GridListItem, one measuring column widths and one counting coloured pixels; the others ask the
 * model and renderers directly. Fields must be declared and createDataSet called before rows are
 * appended, and rows reach the model through the table, not by calls on the model.
 */
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QtTest>

#include "browse_gui_support.h"
#include "gui/column_renderers.h"
#include "gui/db_grid_list.h"
#include "gui/mem_table_model.h"
#include "support/mem_table.h"

using qm::FieldType;
using qm::MemTable;
using qm::gui::GridListItem;
using qm::gui::MemTableModel;

namespace {

// The id field is declared here but set by no test, and is not among the columns the tests show.
void defineFiles(MemTable& t) {
  t.addField("id", FieldType::AutoInc);
  t.addField("name", FieldType::String, 255);
  t.addField("size", FieldType::Integer);
  t.addField("is_vendor", FieldType::Boolean);
  t.createDataSet();
}

void addFile(MemTable& t, const char* name, int size) {
  t.append();
  t.fieldByName("name").setAsString(name);
  t.fieldByName("size").setAsInteger(size);
  t.post();
}

}  // namespace

class GridPresentationTest : public QObject {
  Q_OBJECT

 private slots:
  void stretchingColumnTakesTheRestOfTheWidth() {
    MemTable t("DataSetFile");
    defineFiles(t);
    QTableView view;
    // The view is handed over as the second constructor argument. The table, view and grid are
    // locals declared in that order, so the grid is destroyed first and the table last.
    auto* model = new MemTableModel(t, &view);
    GridListItem grid(&view, model, "name", true, "name");
    grid.addColumn("name", "Name", 150);
    grid.addColumn("size", "Size", 58);
    grid.addColumn("is_vendor", "Is vendor", 28);
    // Widths are scaled to the screen, so the test derives the factor from what 96 becomes: if it
    // becomes 144, scale is 1.5 and the 800 wide viewport is made 1200.
    const int at96 = qm::gui::scaledPixels(&view, 96);
    const double scale = at96 / 96.0;
    view.viewport()->resize(qRound(800 * scale), 300);
    grid.refresh();
    // The stretching column gets the viewport less each other column with one extra pixel, less a
    // scaled margin of 40. Unscaled that is 800 - 59 - 29 - 40 = 672.
    QCOMPARE(view.columnWidth(0), view.viewport()->width() - (view.columnWidth(1) + 1) -
                                      (view.columnWidth(2) + 1) - qm::gui::scaledPixels(&view, 40));
    if (at96 == 96) QCOMPARE(view.columnWidth(0), 672);
    view.viewport()->resize(qRound(200 * scale), 300);
    grid.refresh();
    // Here the remainder would be 200 - 59 - 29 - 40 = 72 unscaled, so the lower limit of 100
    // applies instead.
    QCOMPARE(view.columnWidth(0), qm::gui::scaledPixels(&view, 100));
    // A hidden column leaves its width to the stretching one.
    view.viewport()->resize(qRound(800 * scale), 300);
    // No refresh follows, so hiding a column has to lay out the widths by itself. Unscaled, the
    // name column grows to 800 - 29 - 40 = 731.
    grid.hideColumn("size");
    QCOMPARE(view.columnWidth(0), view.viewport()->width() - (view.columnWidth(2) + 1) -
                                      qm::gui::scaledPixels(&view, 40));
  }

  void modelFollowsTheTablesChangesAndView() {
    MemTable t("DataSetFile");
    defineFiles(t);
    MemTableModel model(t);
    model.setColumns({"name", "size"}, {"Name", "Size"});
    // Both spies exist before the first row is added, so they count the signals of all the changes
    // below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    addFile(t, "/b.php", 10);
    addFile(t, "/a.php", 2048);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(resets.count() >= 2);
    // The edit applies to the current record, so the table is moved back to /b.php first; its size
    // goes from 10 to 11.
    t.first();
    t.edit();
    t.fieldByName("size").setAsInteger(11);
    t.post();
    // Posting an edit must announce itself as one data change, while the added rows above are
    // counted as resets.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("11"));
    QCOMPARE(model.data(model.index(1, 1), MemTableModel::kValueRole).toLongLong(), 2048);

    // Of the sizes 11 and 2048 only the second passes, so /a.php moves from model row 1 to row 0.
    t.setFilter("size > 100");
    t.setFiltered(true);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("/a.php"));

    // Frozen, the model keeps its rows and reads nothing until thawed.
    model.freeze();
    // The table now has two visible rows again, but the frozen model still reports one and answers
    // with an invalid value; thawing makes it catch up.
    t.setFiltered(false);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    model.thaw();
    QCOMPARE(model.rowCount(), 2);
  }

  void renderersShowWordsForValues() {
    MemTable t("DataSetFunction");
    t.addField("name", FieldType::String, 255);
    t.addField("is_anonymous", FieldType::Boolean);
    t.addField("value", FieldType::String, 255);
    t.addField("size", FieldType::Integer);
    t.createDataSet();
    t.append();
    t.fieldByName("name").setAsString("-global-");
    t.fieldByName("is_anonymous").setAsBoolean(true);
    t.fieldByName("size").setAsInteger(1536);
    t.post();
    MemTableModel model(t);
    model.setColumns({"name", "is_anonymous", "value", "size"}, {"Name", "Anonymous", "Value", "Size"});
    const QModelIndex name = model.index(0, 0);
    // One stored name, "-global-", is worded differently by each renderer: "global" in italics as
    // a namespace, "function ()" as a function name in this row, where is_anonymous is true.
    QCOMPARE(qm::gui::NameSpaceRenderer().render(name).text, QStringLiteral("global"));
    QVERIFY(qm::gui::NameSpaceRenderer().render(name).italic);
    QCOMPARE(qm::gui::FunctionNameRenderer().render(name).text, QStringLiteral("function ()"));
    QCOMPARE(qm::gui::BooleanRenderer("Yes", "No").render(model.index(0, 1)).text, QStringLiteral("Yes"));
    // The value field was never set for this row, and the renderer shows a word instead of a blank
    // cell.
    QCOMPARE(qm::gui::ValueRenderer().render(model.index(0, 2)).text, QStringLiteral("empty"));
    // 1536 / 1024 = 1.5. The expected text goes through QLocale because the decimal sign depends
    // on the locale of the machine.
    QCOMPARE(qm::gui::FileSizeRenderer().render(model.index(0, 3)).text,
             QLocale().toString(1.5, 'f', 1) + QStringLiteral(" kB"));
    QCOMPARE(qm::gui::ObjectTypeRenderer::typeWord("I"), QStringLiteral("interface"));
    QCOMPARE(qm::gui::ObjectTypeRenderer::typeWord("G"), QStringLiteral("global"));
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("U"), QStringLiteral("use trait"));
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("R"), QStringLiteral("result type"));
    // A letter without a kind gives a question mark, not an empty text.
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("X"), QStringLiteral("?"));
  }

  void nodeNamesShowKindWordsAndRedGroups() {
    MemTable t("DataSetNode");
    t.addField("level", FieldType::Integer);
    t.addField("node_type", FieldType::String, 14);
    t.addField("name", FieldType::String, 255);
    t.addField("access", FieldType::String, 10);
    t.addField("is_static", FieldType::Boolean);
    t.addField("is_abstract", FieldType::Boolean);
    t.addField("is_readonly", FieldType::Boolean);
    t.createDataSet();
    auto add = [&](int level, const char* type, const char* name, const char* access, bool isStatic) {
      t.append();
      t.fieldByName("level").setAsInteger(level);
      t.fieldByName("node_type").setAsString(type);
      t.fieldByName("name").setAsString(name);
      t.fieldByName("access").setAsString(access);
      t.fieldByName("is_static").setAsBoolean(isStatic);
      t.post();
    };
    add(1, "file", "Controller[name].php", "", false);
    add(2, "method", "handle", "protected", true);
    add(2, "property", "items", "", false);
    QTableView view;
    auto* model = new MemTableModel(t, &view);
    GridListItem grid(&view, model, "name", false, "name");
    grid.addColumn("name", "Name", 300, new qm::gui::NodeNameRenderer);
    view.resize(420, 200);
    view.show();

    using Words = std::vector<std::pair<QString, int>>;
    // Row 1 is a static protected method, so three words come out in that order. Row 2 has an
    // empty access, which is shown as "public", and the file in row 0 has no kind words.
    QCOMPARE(qm::gui::NodeNameRenderer::kindWords(model->index(1, 0)),
             (Words{{"protected", 0}, {"static", 30}, {"function", 45}}));
    QCOMPARE(qm::gui::NodeNameRenderer::kindWords(model->index(2, 0)), (Words{{"public", 0}, {"property", 50}}));
    QVERIFY(qm::gui::NodeNameRenderer::kindWords(model->index(0, 0)).empty());

    // Only the group of the first name is drawn in red.
    view.clearSelection();
    const QImage image = view.viewport()->grab().toImage();
    auto redPixels = [&](int row) {
      const QRect cell = view.visualRect(model->index(row, 0));
      int count = 0;
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
          // The grabbed image can have more pixels than the viewport has units on a high density
          // screen, so positions are mapped: with an image twice as wide, x = 10 reads pixel 20.
          const QColor c = image.pixelColor(x * image.width() / view.viewport()->width(),
                                            y * image.height() / view.viewport()->height());
          // The limits accept clearly red pixels and leave out black, white and grey ones, whose
          // three channels are about equal.
          if (c.red() > 170 && c.green() < 80 && c.blue() < 80) ++count;
        }
      return count;
    };
    // The first name holds a bracketed group, "[name]", and the second, "handle", has none, so it
    // must show no red at all.
    QVERIFY(redPixels(0) > 10);
    QCOMPARE(redPixels(1), 0);
    qm::gui::testing::grabTo(&view, "node-tree");
  }
};

QTEST_MAIN(GridPresentationTest)
#include "grid_presentation_test.moc"
