#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace qm::project {
class AppProject;
}

namespace qm::gui {

// Project Options: vendor directories, further PHP file extensions and the parsing limits,
// saved to the project file.
class FormEditProject : public QDialog {
  Q_OBJECT

 public:
  FormEditProject(project::AppProject& project, QWidget* parent = nullptr);

  // Fills the fields (empty memos for a new project) and shows the dialog.
  int showModal(bool isNewProject);
  // Fills the fields as showModal does, without showing the dialog.
  void fill(bool isNewProject);
  bool isChanged() const { return changed_; }

  QPlainTextEdit* vendorDirsEdit() const { return vendorDirs_; }
  QPlainTextEdit* phpExtensionsEdit() const { return phpExtensions_; }
  QSpinBox* maxTokenizerTimeEdit() const { return maxTokenizerTime_; }
  QSpinBox* maxFileSizeEdit() const { return maxFileSize_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }

  // The vendor lines as stored: trimmed of blanks and slashes, blank ones dropped, each
  // with one leading "/".
  static QStringList cleanVendorDirs(const QString& text);

  void reject() override;

 private:
  void setChanged(bool changed);
  void saveProject();

  project::AppProject& project_;
  QPlainTextEdit* vendorDirs_ = nullptr;
  QPlainTextEdit* phpExtensions_ = nullptr;
  QSpinBox* maxTokenizerTime_ = nullptr;
  QSpinBox* maxFileSize_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  bool changed_ = false;
  bool filling_ = false;
};

}  // namespace qm::gui
