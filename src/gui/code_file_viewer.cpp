/*
 * Shows a source file with one line selected, and beside it a table of the file's tokens that is
 * filled when first asked for. A table row goes through showRow() and showFile() to setFileData();
 * a file that can't be read as expected ends in showCodeOrMessage() with a message in place of
 * code. That method resets the token side for the new text, so it runs before the line is
 * selected. Code and token grid follow each other's line, and a focus check keeps the two from
 * answering one another.
 */
#include "gui/code_file_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "browse/code_location.h"
#include "browse/source_file.h"
#include "gui/code_view.h"
#include "gui/db_grid_list.h"
#include "gui/editor_opener.h"
#include "gui/mem_table_model.h"
#include "php/php_code_tokenizer.h"
#include "php/token_list.h"
#include "project/app_data.h"
#include "store/code_db_data.h"
#include "support/text.h"

namespace qm::gui {

CodeFileViewer::CodeFileViewer(store::CodeDbData& codeData, project::AppData& app,
                               QWidget* parent, bool embedded)
    : QDialog(parent), codeData_(codeData), app_(app), embedded_(embedded) {
  setWindowTitle(QStringLiteral("Code"));
  // A QDialog is a window of its own even with a parent; as a plain widget it can sit in the
  // parent's layout.
  if (embedded) setWindowFlags(Qt::Widget);
  // The default handler; the member is public, so an owner can put its own in place of the modal
  // box.
  showMessage = [this](const QString& msg, const QString& text) {
    QMessageBox::information(this, msg, text);
  };

  title_ = new QLabel(this);
  QFont titleFont = title_->font();
  titleFont.setBold(true);
  title_->setFont(titleFont);
  title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("codeMessage"));
  message_->setWordWrap(true);
  message_->setMargin(scaledPixels(this, 8));
  message_->setAutoFillBackground(true);
  message_->hide();

  code_ = new CodeView(this);
  // These names are used again by the grid columns, fillTokens() and selectTokenOfLine(), so a
  // renamed field has to change in all of them.
  tokens_.addField("index", FieldType::Integer);
  tokens_.addField("type_", FieldType::String, 20);
  tokens_.addField("content", FieldType::String, 255);
  tokens_.addField("line_nr", FieldType::Integer);
  tokens_.addField("char_nr", FieldType::Integer);
  tokens_.createDataSet();
  tokenView_ = new QTableView(this);
  tokenView_->setObjectName(QStringLiteral("DBGridToken"));
  tokenModel_ = new MemTableModel(tokens_, this);
  tokenGrid_ = new GridListItem(tokenView_, tokenModel_, "content", false, "index");
  tokenGrid_->addColumn("index", QStringLiteral("Index"), 50);
  tokenGrid_->addColumn("type_", QStringLiteral("Type"), 80);
  tokenGrid_->addColumn("content", QStringLiteral("Content"), 150);
  tokenGrid_->addColumn("line_nr", QStringLiteral("Line nr"), 50);
  tokenGrid_->addColumn("char_nr", QStringLiteral("Char nr"), 50);
  tokenView_->verticalHeader()->setDefaultSectionSize(scaledPixels(this, 24));
  tokenView_->hide();
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->addWidget(code_);
  splitter_->addWidget(tokenView_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);

  copyFileName_ = new QPushButton(QStringLiteral("Copy Filename"), this);
  copyLine_ = new QPushButton(QStringLiteral("Copy Line"), this);
  openFile_ = new QPushButton(QStringLiteral("Open File"), this);
  showTokens_ = new QCheckBox(QStringLiteral("Show tokens"), this);
  prev_ = new QPushButton(QStringLiteral("Prev"), this);
  next_ = new QPushButton(QStringLiteral("Next"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  // Push buttons in a dialog are auto-default, so Enter would otherwise press one of them.
  for (QPushButton* b : {copyFileName_, copyLine_, openFile_, prev_, next_, close_})
    b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copyFileName_);
  buttons->addWidget(copyLine_);
  buttons->addWidget(openFile_);
  buttons->addSpacing(scaledPixels(this, 12));
  buttons->addWidget(showTokens_);
  buttons->addStretch();
  buttons->addWidget(prev_);
  buttons->addWidget(next_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  if (embedded) layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(message_);
  layout->addWidget(splitter_, 1);
  layout->addLayout(buttons);
  if (embedded) {
    for (QWidget* w : {static_cast<QWidget*>(prev_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(close_)})
      w->hide();
  }

  connect(copyFileName_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(path_)); });
  connect(copyLine_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(code_->lineText(code_->currentLineNr())); });
  connect(openFile_, &QPushButton::clicked, this, [this] {
    const QString problem = openFile();
    if (!problem.isEmpty() && showMessage) showMessage(QStringLiteral("Open File"), problem);
  });
  connect(showTokens_, &QCheckBox::toggled, this, &CodeFileViewer::setTokensShown);
  connect(prev_, &QPushButton::clicked, this, [this] { moveRow(-1); });
  connect(next_, &QPushButton::clicked, this, [this] { moveRow(1); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(code_, &CodeView::lineClicked, this, &CodeFileViewer::selectTokenOfLine);
  // The selection model belongs to the model the view has now; giving the view another model later
  // would leave this connection on the old one.
  connect(tokenView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Without focus the change came from selectTokenOfLine(), and following it would
            // select a line in the code that the user had merely clicked.
            if (!current.isValid() || !tokenView_->hasFocus()) return;
            // The leading "0" lets an empty cell parse as 0, which the next check drops, where
            // std::stoi would throw; "12" becomes "012" and still reads as 12.
            const int line = std::stoi("0" + tokenModel_->textAt(current.row(), "line_nr"));
            if (line > 0 && line != code_->currentLineNr()) code_->selectLine(line);
          });
  resize(scaledPixels(this, 1000), scaledPixels(this, 700));
}

// The token grid and its model go before the token table they read.
CodeFileViewer::~CodeFileViewer() {
  // Members are destroyed before the QWidget base deletes its children, so left to Qt the model
  // would outlive tokens_. The view goes first, as it uses the model.
  delete tokenView_;
  delete tokenModel_;
}

// Finds a button by its exact caption, null when none has it; changing a caption in the
// constructor changes what callers must ask for.
QPushButton* CodeFileViewer::button(const QString& text) const {
  for (QPushButton* b : {copyFileName_, copyLine_, openFile_, prev_, next_, close_})
    if (b->text() == text) return b;
  return nullptr;
}

// Keeps a pointer to the table, which therefore has to live as long as the viewer steps through
// it.
void CodeFileViewer::setDataSet(MemTable& table, const std::string& dataSetName) {
  table_ = &table;
  dataSetName_ = dataSetName;
  showRow();
}

void CodeFileViewer::showRow() {
  prev_->setEnabled(false);
  next_->setEnabled(false);
  close_->setEnabled(false);
  if (!table_) return;
  const browse::CodeLocation at = browse::locateCurrentRow(codeData_, *table_, dataSetName_);
  showFile(at.fileName, at.lineNr, at.md5, at.message);
  close_->setEnabled(true);
  if (table_->recordCount() > 1) {
    // recNo() counts from 1: on row 1 of 3 Prev is off and Next on, on row 3 the reverse. A single
    // row leaves both off.
    prev_->setEnabled(table_->recNo() > 1);
    next_->setEnabled(table_->recNo() < table_->recordCount());
  }
}

void CodeFileViewer::showFile(const std::string& fileName, int lineNr,
                              const std::string& storedMd5, const std::string& message) {
  const std::string root = app_.project().dir();
  const browse::SourceFile file = browse::readSourceFile(root, fileName, storedMd5);
  // Set before either branch, because showCodeOrMessage() takes the title and the Copy Line state
  // from these members.
  fileName_ = fileName;
  path_ = file.path;
  lineNr_ = lineNr;
  if (!file.message.empty()) {
    showCodeOrMessage(file.message, {});
    return;
  }
  setFileData(root, fileName, 0, lineNr, message, file.text);
}

void CodeFileViewer::setFileData(const std::string& projectDir, const std::string& fileName,
                                 int /*charNr*/, int lineNr, const std::string& errorMsg,
                                 const std::string& code) {
  fileName_ = fileName;
  path_ = browse::sourcePath(projectDir, fileName);
  lineNr_ = lineNr;
  showCodeOrMessage(errorMsg, code);
  // The text was handed over, so the view is shown and Open File enabled whatever
  // showCodeOrMessage() made of the message. Tokens are offered only when there is no message, and
  // a line of 0 leaves nothing selected.
  code_->show();
  openFile_->setEnabled(true);
  showTokens_->setEnabled(errorMsg.empty());
  copyLine_->setEnabled(lineNr > 0);
  if (lineNr > 0) code_->selectLine(lineNr);
  code_->setFocus();
}

void CodeFileViewer::showCodeOrMessage(const std::string& message, const std::string& code) {
  setWindowTitle(QStringLiteral(" ") + QString::fromStdString(fileName_));
  title_->setText(QString::fromStdString(fileName_.empty() ? path_ : fileName_));
  // Clears the previous file's tokens from view; with tokensFilled_ false, the next tick of the
  // box builds them from the new code_text_.
  showTokens_->setChecked(false);
  tokenView_->hide();
  tokensFilled_ = false;
  code_text_ = code;
  // Matched by exact wording, so these two texts must stay the same as those of whoever supplies
  // the message. Another message, or one that comes with code, is shown as a note above the code
  // view.
  const bool guarded = code.empty() && (message == "File not found" || message == "File is changed");
  QString note = QString::fromStdString(message);
  if (!guarded) {
    const QString colourProblem = code_->setCode(code);
    // A problem from the highlighter is shown only when the caller's message leaves the label
    // free.
    if (!colourProblem.isEmpty() && note.isEmpty()) note = colourProblem;
  } else {
    code_->setCode({});
  }
  code_->setVisible(!guarded);
  copyLine_->setEnabled(!guarded && lineNr_ > 0);
  showTokens_->setEnabled(!guarded && message.empty());
  // A changed file still exists and can be opened in the editor; one that was not found cannot.
  openFile_->setEnabled(!guarded || message == "File is changed");
  message_->setText(note);
  message_->setVisible(!note.isEmpty());
  QPalette pal = message_->palette();
  // The note has a fixed light background, so its text colour is fixed as well and stays readable
  // under a dark palette.
  pal.setColor(QPalette::Window, guarded ? pal.color(QPalette::AlternateBase)
                                         : QColor(0xff, 0xf4, 0xce));
  pal.setColor(QPalette::WindowText, guarded ? pal.color(QPalette::Text) : QColor(0x40, 0x30, 0x00));
  message_->setPalette(pal);
}

QString CodeFileViewer::openFile() {
  return openInEditor(path_, lineNr_ > 0 ? lineNr_ : code_->currentLineNr(), app_.project().dir(),
                      app_.config().editorCommand);
}

void CodeFileViewer::setTokensShown(bool shown) {
  if (shown && !tokensFilled_) fillTokens();
  tokenView_->setVisible(shown);
  // A pane of width 0 would stay unseen although shown, so it gets two fifths. Subtracting keeps
  // the sum exact: 1001 splits into 600 and 401.
  if (shown && splitter_->sizes().value(1) == 0) {
    const int width = splitter_->width();
    splitter_->setSizes({width * 3 / 5, width - width * 3 / 5});
  }
  // Comes after setVisible(), since selectTokenOfLine() does nothing while the grid is hidden.
  if (shown) selectTokenOfLine(code_->currentLineNr());
}

void CodeFileViewer::fillTokens() {
  // Set even if tokenizing fails below, so a failing file is not tried again until new code is
  // shown.
  tokensFilled_ = true;
  tokens_.disableControls();
  tokens_.emptyDataSet();
  php::TokenList list;
  try {
    php::PHPCodeTokenizer tokenizer;
    // The tokenizer reads Windows-1252; the lines are those the view shows.
    tokenizer.execute(text::utf8ToCp1252(CodeView::joinLines(code_text_)), list);
  } catch (const std::exception& e) {
    message_->setText(QString::fromStdString(e.what()));
    message_->show();
    // Drops tokens gathered before the error, so the grid stays empty instead of showing part of
    // the file.
    list.clear();
  }
  int index = 0;
  for (int i = 0; i < list.count(); ++i) {
    const php::Token* t = list.getByIndex(i);
    // Skips tokens that are exactly one space; other whitespace is kept. The index counts the rows
    // kept, so "a", " ", "b" get 0 and 1 for the two letters.
    if (t->content == std::string_view(" ")) continue;
    tokens_.append();
    tokens_.fieldByName("index").setAsInteger(index++);
    tokens_.fieldByName("type_").setAsString(t->typeName());
    tokens_.fieldByName("content").setAsString(text::cp1252ToUtf8(std::string_view(t->content)));
    tokens_.fieldByName("line_nr").setAsInteger(t->lineNr);
    tokens_.fieldByName("char_nr").setAsInteger(t->charNr);
    tokens_.post();
  }
  tokens_.first();
  tokens_.enableControls();
}

void CodeFileViewer::selectTokenOfLine(int lineNr) {
  if (!tokenView_->isVisible() || tokens_.isEmpty()) return;
  // The first token of the line, or the last one before a later line's first token.
  int row = tokens_.recordCount() - 1;
  const int lineField = tokens_.fieldIndex("line_nr");
  for (int position = 0; position < tokens_.recordCount(); ++position) {
    const std::int64_t line = tokens_.integerAt(tokens_.rowAt(position), lineField);
    if (line == lineNr) {
      row = position;
      break;
    }
    if (line > lineNr) {
      row = std::max(0, position - 1);
      break;
    }
  }
  tokenView_->setCurrentIndex(tokenModel_->index(row, 0));
  tokenView_->scrollTo(tokenModel_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void CodeFileViewer::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Find) && code_->isVisible()) {
    code_->showFindBar();
    return;
  }
  // Embedded, Escape belongs to the window around the viewer.
  if (embedded_ && event->key() == Qt::Key_Escape) {
    // QDialog would take Escape as reject and hide the viewer inside its window; ignoring the
    // event passes it on to the parent.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Moves the current row of the caller's own table, so others reading that table see the move too.
void CodeFileViewer::moveRow(int delta) {
  if (!table_) return;
  if (delta < 0) table_->prior();
  else table_->next();
  showRow();
}

}  // namespace qm::gui
