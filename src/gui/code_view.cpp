/*
 * Shows read-only PHP code with a line number gutter, colouring and a find bar laid over the text.
 * Each source line becomes one text block, and line numbers are block numbers plus 1, which the
 * gutter, the selection and the line signal all rely on. setCode() brings the text to that form
 * and hands the same lines to the highlighter. The gutter is a child widget that passes its size
 * and painting back to the view, which knows the blocks.
 */
#include "gui/code_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>

#include "gui/php_highlighter.h"
#include "support/text.h"

namespace qm::gui {

namespace {

class LineNumberArea : public QWidget {
 public:
  explicit LineNumberArea(CodeView* view) : QWidget(view), view_(view) {}
  QSize sizeHint() const override { return {view_->lineNumberAreaWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { view_->paintLineNumbers(event); }

 private:
  CodeView* view_;
};

// Judged by the text background; setCode() reads it, so the colours are chosen at the time the
// code is set.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

}  // namespace

CodeView::CodeView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Has to follow setReadOnly(), which resets these flags; keyboard selection gives the read-only
  // text a cursor that keys can move.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFrameShape(QFrame::NoFrame);
  lineNumbers_ = new LineNumberArea(this);
  highlighter_ = new PhpHighlighter(document());
  // More digits need a wider margin; the viewport then resizes, and resizeEvent() fits the gutter
  // to it.
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); });
  // A scroll by dy moves the gutter's pixels along with the text; otherwise just the rows that
  // changed are repainted.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy) lineNumbers_->scroll(0, dy);
    else lineNumbers_->update(0, rect.y(), lineNumbers_->width(), rect.height());
  });
  setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);

  findBar_ = new QWidget(this);
  findBar_->setAutoFillBackground(true);
  auto* bar = new QHBoxLayout(findBar_);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->addWidget(new QLabel(QStringLiteral("Find:"), findBar_));
  findInput_ = new QLineEdit(findBar_);
  findInput_->setObjectName(QStringLiteral("findInput"));
  findInput_->setClearButtonEnabled(true);
  bar->addWidget(findInput_);
  auto* close = new QToolButton(findBar_);
  close->setText(QStringLiteral("\u2715"));
  close->setAutoRaise(true);
  bar->addWidget(close);
  findBar_->hide();
  connect(findInput_, &QLineEdit::returnPressed, this, [this] { findNext(); });
  connect(close, &QToolButton::clicked, this, [this] {
    findBar_->hide();
    setFocus();
  });
  auto* closeFind = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
  // Limits Escape to focus inside the find bar, where it closes the bar before a surrounding
  // dialog can act on the key. With focus in the text, keyPressEvent() does the same.
  closeFind->setContext(Qt::WidgetWithChildrenShortcut);
  connect(closeFind, &QShortcut::activated, close, &QToolButton::click);
}

std::string CodeView::joinLines(const std::string& source) {
  std::string joined;
  joined.reserve(source.size());
  const auto lines = text::splitLines(source);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A separator goes between lines, with none added after the last.
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  return joined;
}

QString CodeView::setCode(const std::string& utf8Code) {
  // One block per line whatever the line ends, so block numbers are the tokens' lines.
  const std::string joined = joinLines(utf8Code);
  setPlainText(QString::fromStdString(joined));
  return highlighter_->setCode(text::utf8ToCp1252(joined), isDark(palette()));
}

void CodeView::selectLine(int lineNr) {
  // Lines count from 1 and blocks from 0. A line below 1 selects the first, while one past the end
  // leaves the cursor alone.
  const QTextBlock block = document()->findBlockByNumber(std::max(lineNr, 1) - 1);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  // The selected line sits in the middle of the view, not at its edge.
  centerCursor();
}

int CodeView::currentLineNr() const { return textCursor().blockNumber() + 1; }

// Does not clamp as selectLine() does: a line out of range gives an empty string.
QString CodeView::lineText(int lineNr) const {
  const QTextBlock block = document()->findBlockByNumber(lineNr - 1);
  return block.isValid() ? block.text() : QString();
}

void CodeView::showFindBar() {
  findBar_->show();
  // Must follow show(), because layoutFindBar() skips a hidden bar.
  layoutFindBar();
  findInput_->setFocus();
  findInput_->selectAll();
}

// Searches on from the cursor, then once more from the top, so Enter cycles through the matches.
// When neither finds the text, the saved cursor brings back the old position and selection.
bool CodeView::findNext() {
  const QString needle = findInput_->text();
  if (needle.isEmpty()) return false;
  if (find(needle)) return true;
  QTextCursor start = textCursor();
  moveCursor(QTextCursor::Start);
  if (find(needle)) return true;
  setTextCursor(start);
  return false;
}

int CodeView::lineNumberAreaWidth() const {
  const int digits = QString::number(std::max(1, blockCount())).size();
  // Room for at least three digits keeps the width steady up to 999 lines; 12345 lines need five.
  // Of the 12 extra pixels, 6 lie right of the numbers.
  return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void CodeView::paintLineNumbers(QPaintEvent* event) {
  QPainter painter(lineNumbers_);
  const QPalette& pal = palette();
  painter.fillRect(event->rect(), pal.color(QPalette::AlternateBase));
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  const int current = textCursor().blockNumber();
  // Between text and background, so the numbers stay readable but quiet on any palette.
  const QColor text = pal.color(QPalette::Text);
  const QColor base = pal.color(QPalette::Base);
  // 55% text and 45% background: black on white gives (0 * 11 + 255 * 9) / 20 = 114.
  const QColor dimmed((text.red() * 11 + base.red() * 9) / 20, (text.green() * 11 + base.green() * 9) / 20,
                      (text.blue() * 11 + base.blue() * 9) / 20);
  // Walks down from the first visible block and stops below the area to repaint, so the cost does
  // not grow with the file.
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible()) {
      const bool isCurrent = block.blockNumber() == current;
      painter.setPen(isCurrent ? pal.color(QPalette::Text) : dimmed);
      QFont f = font();
      f.setBold(isCurrent);
      painter.setFont(f);
      painter.drawText(0, top, lineNumbers_->width() - 6, height, Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(block.blockNumber() + 1));
    }
    block = block.next();
    top += height;
  }
}

void CodeView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  lineNumbers_->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
  layoutFindBar();
}

void CodeView::layoutFindBar() {
  if (!findBar_->isVisible()) return;
  // At most 360 wide, narrower in a narrow view, and placed 4 pixels in from the viewport's top
  // right corner.
  const int width = std::min(viewport()->width(), 360);
  const int height = findBar_->sizeHint().height();
  findBar_->setGeometry(viewport()->geometry().right() - width - 4, viewport()->geometry().top() + 4,
                        width, height);
}

void CodeView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Find)) {
    showFindBar();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape && findBar_->isVisible()) {
    findBar_->hide();
    setFocus();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// The base class goes first so that the cursor is up to date; after a drag, the line is the one
// where the drag ended.
void CodeView::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  emit lineClicked(currentLineNr());
}

}  // namespace qm::gui
