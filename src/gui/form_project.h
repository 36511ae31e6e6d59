#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace qm::project {
class AppData;
}
namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

class DataBrowserWidget;
class FormCodeDataLoader;
class FormPHPCodeImportMain;

// The project workspace: the project's name and its actions over the tabs of the screens
// that show the snapshot. Which tabs and actions are offered follows the snapshot's state.
class FormProject : public QWidget {
  Q_OBJECT

 public:
  enum Tab { SummaryTab, DataTab, NodeStructureTab, NodeStructureConfigTab, CodeRulesTab, ValidationResultTab };

  FormProject(project::AppData& appData, QWidget* parent = nullptr);
  ~FormProject() override;

  // Shows the open project: reloads its files and, with a valid snapshot, the tables the
  // screens start from; rebuilds the summary. False (after the message) when the project's
  // files cannot be read.
  bool setProject();

  // "Create Snapshot" (false) and "Update Snapshot" (true): the import window, then the
  // project is shown again when a run started, whatever its end.
  void importSnapshot(bool isUpdate);
  // "Project Options".
  void editProjectOptions();

  store::CodeDbData& codeData() { return *codeData_; }
  bool hasValidSnapshot() const { return hasValidSnapshot_; }

  QLabel* projectLabel() const { return projectLabel_; }
  QPushButton* projectOptionsButton() const { return projectOptions_; }
  QPushButton* createSnapshotButton() const { return createSnapshot_; }
  QPushButton* updateSnapshotButton() const { return updateSnapshot_; }
  QPushButton* validateSnapshotButton() const { return validateSnapshot_; }
  QTabWidget* tabs() const { return tabs_; }
  QTextBrowser* summaryBrowser() const { return summary_; }
  // The import window, while one is open.
  FormPHPCodeImportMain* importWindow() const { return importWindow_; }
  FormCodeDataLoader* loaderWindow() const { return loader_; }
  DataBrowserWidget* dataBrowser() const { return dataBrowser_; }

  // The tab last shown, remembered across runs.
  void restoreLastTab();
  void saveLastTab() const;

 signals:
  // The project has been shown again (after opening, an import or new options).
  void projectShown(bool hasValidSnapshot);

 private:
  // Loads the datasets through the loader window; false when the load failed.
  bool loadTables(const std::vector<std::string>& dataSetNames);
  void updateSummary();
  void resetDataBrowser();

  project::AppData& appData_;
  std::unique_ptr<store::CodeDbData> codeData_;
  bool hasValidSnapshot_ = false;

  QLabel* projectLabel_ = nullptr;
  QPushButton* projectOptions_ = nullptr;
  QPushButton* createSnapshot_ = nullptr;
  QPushButton* updateSnapshot_ = nullptr;
  QPushButton* validateSnapshot_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTextBrowser* summary_ = nullptr;
  QWidget* dataTab_ = nullptr;
  DataBrowserWidget* dataBrowser_ = nullptr;
  FormCodeDataLoader* loader_ = nullptr;
  FormPHPCodeImportMain* importWindow_ = nullptr;
};

}  // namespace qm::gui
