#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QtTest>

#include "gui/column_renderers.h"
#include "gui/db_grid_list.h"
#include "gui/mem_table_model.h"
#include "support/mem_table.h"

using qm::FieldType;
using qm::MemTable;
using qm::gui::GridListItem;
using qm::gui::MemTableModel;

namespace {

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
    auto* model = new MemTableModel(t, &view);
    GridListItem grid(&view, model, "name", true, "name");
    grid.addColumn("name", "Name", 150);
    grid.addColumn("size", "Size", 58);
    grid.addColumn("is_vendor", "Is vendor", 28);
    const int at96 = qm::gui::scaledPixels(&view, 96);
    const double scale = at96 / 96.0;
    view.viewport()->resize(qRound(800 * scale), 300);
    grid.refresh();
    QCOMPARE(view.columnWidth(0), view.viewport()->width() - (view.columnWidth(1) + 1) -
                                      (view.columnWidth(2) + 1) - qm::gui::scaledPixels(&view, 40));
    if (at96 == 96) QCOMPARE(view.columnWidth(0), 672);
    view.viewport()->resize(qRound(200 * scale), 300);
    grid.refresh();
    QCOMPARE(view.columnWidth(0), qm::gui::scaledPixels(&view, 100));
    // A hidden column leaves its width to the stretching one.
    view.viewport()->resize(qRound(800 * scale), 300);
    grid.hideColumn("size");
    QCOMPARE(view.columnWidth(0), view.viewport()->width() - (view.columnWidth(2) + 1) -
                                      qm::gui::scaledPixels(&view, 40));
  }

  void modelFollowsTheTablesChangesAndView() {
    MemTable t("DataSetFile");
    defineFiles(t);
    MemTableModel model(t);
    model.setColumns({"name", "size"}, {"Name", "Size"});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    addFile(t, "/b.php", 10);
    addFile(t, "/a.php", 2048);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(resets.count() >= 2);
    t.first();
    t.edit();
    t.fieldByName("size").setAsInteger(11);
    t.post();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("11"));
    QCOMPARE(model.data(model.index(1, 1), MemTableModel::kValueRole).toLongLong(), 2048);

    t.setFilter("size > 100");
    t.setFiltered(true);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("/a.php"));

    // Frozen, the model keeps its rows and reads nothing until thawed.
    model.freeze();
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
    QCOMPARE(qm::gui::NameSpaceRenderer().render(name).text, QStringLiteral("global"));
    QVERIFY(qm::gui::NameSpaceRenderer().render(name).italic);
    QCOMPARE(qm::gui::FunctionNameRenderer().render(name).text, QStringLiteral("function ()"));
    QCOMPARE(qm::gui::BooleanRenderer("Yes", "No").render(model.index(0, 1)).text, QStringLiteral("Yes"));
    QCOMPARE(qm::gui::ValueRenderer().render(model.index(0, 2)).text, QStringLiteral("empty"));
    QCOMPARE(qm::gui::FileSizeRenderer().render(model.index(0, 3)).text,
             QLocale().toString(1.5, 'f', 1) + QStringLiteral(" kB"));
    QCOMPARE(qm::gui::ObjectTypeRenderer::typeWord("I"), QStringLiteral("interface"));
    QCOMPARE(qm::gui::ObjectTypeRenderer::typeWord("G"), QStringLiteral("global"));
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("U"), QStringLiteral("use trait"));
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("R"), QStringLiteral("result type"));
    QCOMPARE(qm::gui::DpcTypeRenderer::kindWords("X"), QStringLiteral("?"));
  }
};

QTEST_MAIN(GridPresentationTest)
#include "grid_presentation_test.moc"
