#pragma once

#include <QMainWindow>

#include <memory>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;

namespace qm::project {
class AppData;
}

namespace qm::gui {

class FormProject;

// The program's one window: a top bar with the web site, the update check and the setup,
// over a card panel holding the start page and, once a project is open, its workspace.
class FormMain : public QMainWindow {
  Q_OBJECT

 public:
  // `configFileName` overrides where config.ini is looked for ("" keeps the standard place).
  explicit FormMain(const QString& configFileName = {}, QWidget* parent = nullptr);
  ~FormMain() override;

  project::AppData& appData() { return *appData_; }
  FormProject* workspace() const { return workspace_; }
  bool isWorkspaceShown() const;

  // Reads config.ini and offers "Reopen last Project" when that folder still exists; runs
  // a moment after the window first shows.
  void loadSettings();
  // Opens the folder as "Open Project" does once it is chosen; false when it did not open.
  bool openProject(const QString& dir);
  // The steps of "Create Project" after the directory selection; false when it ended early.
  bool createProject(const QString& dir);
  // Opens this folder once the settings are loaded (the command line's DIR).
  void setStartProject(const QString& dir) { startProject_ = dir; }

  // "Check for updates": POST <base>/get_version and tell the answer; the base defaults to
  // the build's update service.
  void checkForUpdates(const QString& baseUrl);
  void showSetup();
  // F1: the help page, at the topic of the focused control when it names one.
  void openHelp(const QWidget* control);

  QPushButton* createProjectButton() const { return createProject_; }
  QPushButton* openProjectButton() const { return openProject_; }
  QPushButton* reopenLastProjectButton() const { return reopenLastProject_; }
  QPushButton* checkForUpdatesButton() const { return checkForUpdates_; }
  QPushButton* setupButton() const { return setup_; }
  QWidget* startPage() const { return startPage_; }

  // The answer of the update service for a status and body (what the check compares).
  static QString updateAnswer(int httpStatus, const QString& statusText, const QString& body);

 signals:
  // The update check's message has been shown.
  void updateChecked();

  void settingsLoaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* createTopBar();
  QWidget* createStartPage();
  void setProjectButtonsEnabled(bool enabled);
  void chooseAndCreateProject();
  void chooseAndOpenProject();
  void openLink(const QString& url);

  std::unique_ptr<project::AppData> appData_;
  QNetworkAccessManager* network_ = nullptr;
  QStackedWidget* cards_ = nullptr;
  QWidget* startPage_ = nullptr;
  FormProject* workspace_ = nullptr;
  QPushButton* createProject_ = nullptr;
  QPushButton* openProject_ = nullptr;
  QPushButton* reopenLastProject_ = nullptr;
  QPushButton* checkForUpdates_ = nullptr;
  QPushButton* setup_ = nullptr;
  QString startProject_;
  bool settingsTimerStarted_ = false;
  bool projectOpened_ = false;
};

}  // namespace qm::gui
