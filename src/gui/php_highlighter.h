#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

#include <string>
#include <vector>

namespace qm::gui {

// Colours PHP code from the tokens of our own tokenizer: keywords, strings, comments,
// variables and numbers each in a colour of its own, chosen to read well on the light or
// dark palette of the document's view.
class PhpHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit PhpHighlighter(QTextDocument* document);

  // Tokenizes the code (UTF-8 of a Windows-1252 text, lines as in the document) and
  // recolours the document. Returns the tokenizer's message when it gave up ("" on success);
  // the code then shows uncoloured.
  QString setCode(const std::string& cp1252Code, bool darkPalette);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  struct Span {
    int start;
    int length;
    int format;
  };
  QVector<QTextCharFormat> formats_;
  std::vector<std::vector<Span>> spans_;  // per line (block)
};

}  // namespace qm::gui
