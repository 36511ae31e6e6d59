#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

#include "support/mem_table.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace qm::project {
class AppData;
}
namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

class CodeView;
class GridListItem;
class MemTableModel;

// The code viewer ("Code"): the source file of a snapshot row with that row's line
// selected, guarded against files that changed or vanished since the import, with the
// file's tokens beside it on request, and buttons to copy the name or a line, open the file
// in the editor and step through the rows of the table it was opened from. Embedded (in the
// object viewer) it has no bottom buttons.
class CodeFileViewer : public QDialog {
  Q_OBJECT

 public:
  CodeFileViewer(store::CodeDbData& codeData, project::AppData& app, QWidget* parent = nullptr,
                 bool embedded = false);
  ~CodeFileViewer() override;

  // Shows the current row of the table (named as in the container, "DataSetClass"); Prev
  // and Next move through it.
  void setDataSet(MemTable& table, const std::string& dataSetName);
  // Shows a file of the snapshot at a line, guarded by the stored MD5 when one is given.
  void showFile(const std::string& fileName, int lineNr, const std::string& storedMd5 = {},
                const std::string& message = {});
  // Shows a given text as the file's code.
  void setFileData(const std::string& projectDir, const std::string& fileName, int charNr,
                   int lineNr, const std::string& errorMsg, const std::string& code);

  CodeView* codeView() const { return code_; }
  QLabel* messageLabel() const { return message_; }
  QTableView* tokenView() const { return tokenView_; }
  MemTable& tokens() { return tokens_; }
  QCheckBox* showTokensBox() const { return showTokens_; }
  QPushButton* button(const QString& text) const;
  const std::string& fullPath() const { return path_; }
  int lineNr() const { return lineNr_; }

  // Opens the file in the editor; "" on success, else the message shown.
  QString openFile();

  // Where the message of a failed action goes (the application's message dialog).
  std::function<void(const QString& msg, const QString& text)> showMessage;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showRow();
  void showCodeOrMessage(const std::string& message, const std::string& code);
  void setTokensShown(bool shown);
  void fillTokens();
  void selectTokenOfLine(int lineNr);
  void moveRow(int delta);

  store::CodeDbData& codeData_;
  project::AppData& app_;
  bool embedded_;
  MemTable* table_ = nullptr;
  std::string dataSetName_;
  std::string fileName_;
  std::string path_;
  std::string code_text_;
  int lineNr_ = 0;
  bool tokensFilled_ = false;

  QLabel* title_;
  QLabel* message_;
  QSplitter* splitter_;
  CodeView* code_;
  MemTable tokens_{"tokens"};
  MemTableModel* tokenModel_;
  QTableView* tokenView_;
  GridListItem* tokenGrid_;
  QCheckBox* showTokens_;
  QPushButton* copyFileName_;
  QPushButton* copyLine_;
  QPushButton* openFile_;
  QPushButton* prev_;
  QPushButton* next_;
  QPushButton* close_;
};

}  // namespace qm::gui
