#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm::gui {

// Directory selection for creating or opening a project: the subdirectories of the shown
// directory, "Dir Up", the chosen directory (marked when it is a project root), "Select".
class FormSelectDir : public QDialog {
  Q_OBJECT

 public:
  explicit FormSelectDir(QWidget* parent = nullptr);

  // Sets the mode and shows `dir` ("" shows the file system root).
  void setSelectedDirName(const QString& dir, bool createProject);
  // Shows a directory; an unreadable one gives the message and keeps the old one.
  bool showDir(const QString& dir);
  QString selectedDirName() const { return dir_; }

  QTableWidget* list() const { return list_; }
  QPushButton* dirUpButton() const { return dirUp_; }
  QPushButton* selectButton() const { return select_; }
  QLabel* dirPanel() const { return dirPanel_; }
  // True when the panel shows the directory as a project root.
  bool isMarkedAsProject() const { return markedAsProject_; }

  static bool isDriveRoot(const QString& dir);

 private:
  void openRow(int row);
  void updateState();

  QTableWidget* list_ = nullptr;
  QPushButton* dirUp_ = nullptr;
  QLabel* dirPanel_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString dir_;
  bool createProject_ = false;
  bool markedAsProject_ = false;
};

}  // namespace qm::gui
