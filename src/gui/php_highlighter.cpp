/*
 * Turns the tokens of PHP code into coloured ranges per line and applies them when Qt asks for a
 * block. setCode() does all the tokenizing at once and fills formats_ and spans_; highlightBlock()
 * then only looks up its line there. The spans describe the text given to setCode(), so the
 * document must hold the same lines when it is called, and later edits to the text do not move
 * them.
 */
#include "gui/php_highlighter.h"

#include <QTextDocument>

#include <algorithm>
#include <climits>

#include "php/php_code_tokenizer.h"
#include "php/token_list.h"

namespace qm::gui {

namespace {

// The values index the two colour tables and formats_, so a new kind needs a colour at the same
// place in both tables. KindCount stays last, as it gives their size.
enum Kind { KeywordKind, StringKind, CommentKind, VariableKind, NumberKind, TagKind, KindCount };

// Maps a token type to its colour kind, or to -1 for a token left in the default colour. With no
// default label, a compiler can point out a token type that is not listed.
int kindOf(php::TokenType type) {
  switch (type) {
    case php::TokenType::Keyword: return KeywordKind;
    case php::TokenType::SqStr:
    case php::TokenType::DqStr:
    case php::TokenType::HereDoc:
    case php::TokenType::NowDoc: return StringKind;
    case php::TokenType::Cmt:
    case php::TokenType::Doc: return CommentKind;
    case php::TokenType::Var: return VariableKind;
    case php::TokenType::Number: return NumberKind;
    case php::TokenType::OpenTag:
    case php::TokenType::ShortOpenTag:
    case php::TokenType::CloseTag: return TagKind;
    case php::TokenType::Char:
    case php::TokenType::Word:
    case php::TokenType::Lop:
    case php::TokenType::Cop:
    case php::TokenType::Aop:
    case php::TokenType::Inc:
    case php::TokenType::Dec:
    case php::TokenType::Exp:
    case php::TokenType::Ternary:
    case php::TokenType::Operator:
    case php::TokenType::QArrow:
    case php::TokenType::Arrow:
    case php::TokenType::Double:
    case php::TokenType::DocStart: break;
  }
  return -1;
}

}  // namespace

PhpHighlighter::PhpHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  // Sized at once, before setCode() fills in the colours. Until then spans_ is empty and
  // highlightBlock() returns early.
  formats_.resize(KindCount);
}

QString PhpHighlighter::setCode(const std::string& cp1252Code, bool darkPalette) {
  // Light and dark sets; each pair keeps the kinds apart by hue, not only by brightness.
  const QColor light[KindCount] = {QColor(0x00, 0x33, 0xb3), QColor(0x06, 0x7d, 0x17),
                                   QColor(0x8c, 0x8c, 0x8c), QColor(0x87, 0x10, 0x94),
                                   QColor(0x17, 0x50, 0xeb), QColor(0xb0, 0x40, 0x00)};
  const QColor dark[KindCount] = {QColor(0xcc, 0x78, 0x32), QColor(0x6a, 0xab, 0x73),
                                  QColor(0x80, 0x80, 0x80), QColor(0xc7, 0x7d, 0xbb),
                                  QColor(0x68, 0x97, 0xbb), QColor(0xe8, 0xbf, 0x6a)};
  for (int k = 0; k < KindCount; ++k) {
    QTextCharFormat f;
    f.setForeground(darkPalette ? dark[k] : light[k]);
    if (k == KeywordKind) f.setFontWeight(QFont::Bold);
    if (k == CommentKind) f.setFontItalic(true);
    formats_[k] = f;
  }
  spans_.clear();
  QString problem;
  php::TokenList tokens;
  try {
    php::PHPCodeTokenizer tokenizer;
    tokenizer.execute(cp1252Code, tokens);
  } catch (const std::exception& e) {
    // Half a token list would colour only the start of the code, so the tokens are dropped: spans_
    // ends up with one unused entry and the text is shown plain.
    problem = QString::fromStdString(e.what());
    tokens.clear();
  }
  // A token runs from its own position to the next token's; positions are 1-based lines
  // and columns in characters of the Windows-1252 text, which are the document's too.
  const int count = tokens.count();
  int lines = 0;
  for (int i = 0; i < count; ++i) lines = std::max(lines, tokens.getByIndex(i)->lineNr);
  // Lines count from 1 and index spans_ directly, so entry 0 stays empty and the last line needs
  // one entry more.
  spans_.resize(static_cast<size_t>(lines) + 1);
  for (int i = 0; i < count; ++i) {
    const php::Token* t = tokens.getByIndex(i);
    const int kind = kindOf(t->type);
    if (kind < 0) continue;
    // The last token has no successor to end it. It gets an open end, which highlightBlock() cuts
    // at the length of the text.
    int endLine = lines;
    int endChar = INT_MAX / 2;
    if (i + 1 < count) {
      endLine = tokens.getByIndex(i + 1)->lineNr;
      endChar = tokens.getByIndex(i + 1)->charNr;
    }
    for (int line = t->lineNr; line <= endLine && line >= 1; ++line) {
      const int from = line == t->lineNr ? t->charNr - 1 : 0;
      const int to = line == endLine ? endChar - 1 : INT_MAX / 2;
      if (to > from) spans_[static_cast<size_t>(line)].push_back({from, to - from, kind});
    }
  }
  // Calls highlightBlock() for the blocks before it returns, so formats_ and spans_ have to be
  // complete here.
  rehighlight();
  return problem;
}

void PhpHighlighter::highlightBlock(const QString& text) {
  // Block numbers start at 0, token lines at 1.
  const size_t line = static_cast<size_t>(currentBlock().blockNumber()) + 1;
  if (line >= spans_.size()) return;
  for (const Span& s : spans_[line]) {
    if (s.start >= text.size()) continue;
    // An open span is cut to the block: with 10 characters and a start of 4, 6 are coloured.
    setFormat(s.start, std::min(s.length, static_cast<int>(text.size()) - s.start), formats_[s.format]);
  }
}

}  // namespace qm::gui
