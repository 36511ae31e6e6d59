#pragma once

#include <QPlainTextEdit>

#include <string>

class QLineEdit;

namespace qm::gui {

class PhpHighlighter;

// Read-only PHP source with line numbers, syntax colours from our tokenizer, one selected
// line and a find bar (Ctrl+F; Enter finds the next match, Escape closes the bar).
class CodeView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CodeView(QWidget* parent = nullptr);

  // The text with every line end (CR LF, CR or LF) as one LF: one block per line.
  static std::string joinLines(const std::string& source);
  // Shows the code (UTF-8); returns the highlighter's message ("" when coloured).
  QString setCode(const std::string& utf8Code);
  // Selects the whole line (1-based) and scrolls it into the middle of the view.
  void selectLine(int lineNr);
  // The line of the cursor, 1-based.
  int currentLineNr() const;
  QString lineText(int lineNr) const;

  QLineEdit* findInput() const { return findInput_; }
  void showFindBar();
  // Finds the next match of the find text from the cursor, wrapping at the end.
  bool findNext();

  int lineNumberAreaWidth() const;
  void paintLineNumbers(QPaintEvent* event);

 signals:
  // The user put the cursor on another line.
  void lineClicked(int lineNr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutFindBar();

  QWidget* lineNumbers_;
  PhpHighlighter* highlighter_;
  QWidget* findBar_;
  QLineEdit* findInput_;
};

}  // namespace qm::gui
