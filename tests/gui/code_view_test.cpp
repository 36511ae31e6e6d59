/*
 * Checks the code view on its own, with texts made here and no imported project. One test runs
 * once for each palette and compares the colours of chosen characters with the background and with
 * each other; the other moves through a long text by line number and by search.
 */
#include <QTextBlock>
#include <QTextLayout>
#include <QLineEdit>
#include <QtTest>

#include <set>

#include "browse_gui_support.h"
#include "gui/code_view.h"

using qm::gui::CodeView;

namespace {

// The colour the view gives the character at (line, column), both 1-based.
QColor colourAt(CodeView& view, int line, int column) {
  // The colours are read from the layout's format ranges, whose starts count from 0 within the
  // line. The first range holding the character wins; a character in no range has the palette's
  // text colour.
  const QTextBlock block = view.document()->findBlockByNumber(line - 1);
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (column - 1 >= r.start && column - 1 < r.start + r.length) return r.format.foreground().color();
  return view.palette().color(QPalette::Text);
}

QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
  p.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x30));
  p.setColor(QPalette::Text, QColor(0xdf, 0xe1, 0xe5));
  p.setColor(QPalette::WindowText, QColor(0xdf, 0xe1, 0xe5));
  p.setColor(QPalette::AlternateBase, QColor(0x26, 0x28, 0x2b));
  return p;
}

}  // namespace

class CodeViewTest : public QObject {
  Q_OBJECT

 private slots:
  void kindsGetDistinctReadableColoursOnBothPalettes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void kindsGetDistinctReadableColoursOnBothPalettes() {
    QFETCH(bool, dark);
    CodeView view;
    if (dark) view.setPalette(darkPalette());
    const std::string code =
        "<?php\r\n"
        "/* a comment\r\n"
        "   over two lines */\r\n"
        "if ($total > 42) { echo 'caf\xC3\xA9'; }\n";
    QCOMPARE(view.setCode(code), QString());
    QCOMPARE(view.document()->blockCount(), 4);
    struct Place {
      const char* kind;
      int line, column;
    } places[] = {{"comment", 2, 1}, {"comment", 3, 4}, {"keyword", 4, 1}, {"variable", 4, 5},
                  {"number", 4, 14}, {"string", 4, 26}};
    const QColor base = view.palette().color(QPalette::Base);
    std::set<QRgb> colours;
    for (const Place& p : places) {
      const QColor c = colourAt(view, p.line, p.column);
      // Lightness runs from 0 to 255. The dark base has 32, so a colour needs at least 102 there
      // to pass.
      QVERIFY2(std::abs(c.lightness() - base.lightness()) >= 70, p.kind);
      colours.insert(c.rgb());
    }
    QCOMPARE(colours.size(), size_t(5));  // the two comment places share one colour
    QCOMPARE(colourAt(view, 2, 1), colourAt(view, 3, 4));
    view.resize(500, 160);
    qm::gui::testing::grabTo(&view, dark ? "code-view-dark" : "code-view-light");
  }

  void selectedLineAndFind() {
    CodeView view;
    std::string code = "<?php\n";
    for (int i = 2; i <= 300; ++i) code += "$line" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    view.setCode(code);
    view.resize(400, 200);
    view.show();
    view.selectLine(250);
    QCOMPARE(view.currentLineNr(), 250);
    QCOMPARE(view.textCursor().selectedText(), QStringLiteral("$line250 = 250;"));
    QVERIFY(view.cursorRect().top() > 0 && view.cursorRect().bottom() < view.viewport()->height());
    view.showFindBar();
    view.findInput()->setText("$line12 ");
    QVERIFY(view.findNext());  // from line 250 on, wrapping to the start
    QCOMPARE(view.currentLineNr(), 12);
    // A search without a hit must leave the cursor where it was.
    view.findInput()->setText("nowhere");
    QVERIFY(!view.findNext());
    QCOMPARE(view.currentLineNr(), 12);
  }
};

QTEST_MAIN(CodeViewTest)
#include "code_view_test.moc"
