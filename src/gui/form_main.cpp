/*
 * Builds the main window and takes a project from a chosen folder to an open workspace. Showing
 * the window starts a short timer; its handler reads the settings, decides whether the last
 * project can be reopened and opens a start project if one was set. Creating a project writes its
 * files and then joins the open path, which loads them, connects to the database, records the
 * folder and finally switches the card panel. Both paths work on the single project object in the
 * application data, so its directory is set before its other methods are used. Once projectOpened_
 * is true, the settings are not read again from here.
 */
#include "gui/form_main.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "gui/app_icons.h"
#include "gui/form_confirm.h"
#include "gui/form_edit_setup.h"
#include "gui/form_project.h"
#include "gui/form_select_dir.h"
#include "gui/form_show_message.h"
#include "gui/gui_settings.h"
#include "project/app_data.h"
#include "qm_gui_urls.h"
#include "qm_version.h"

namespace qm::gui {

namespace {

// Milliseconds between the window being shown or activated and the settings being read, so that
// event is finished before any dialog can come up.
constexpr int kSettingsDelayMs = 100;
// Given to Qt as the transfer timeout: a request on which no data moves for 10 seconds is aborted,
// and its finished signal still comes.
constexpr int kUpdateTimeoutMs = 10000;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// Address and text go into rich text, so both are escaped; "a&b" is put in as "a&amp;b". The
// two-argument arg() fills both places in one pass, so a "%2" inside the address is left alone.
// The label does not open the link itself: the caller has to connect linkActivated.
QLabel* linkLabel(const QString& url, const QString& text, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // This has to follow the interaction flags, because setting those changes the focus policy too.
  // Tab reaches the link, while a click on it leaves the focus where it was.
  label->setFocusPolicy(Qt::TabFocus);
  return label;
}

}  // namespace

FormMain::FormMain(const QString& configFileName, QWidget* parent)
    : QMainWindow(parent), appData_(std::make_unique<project::AppData>(configFileName.toStdString())) {
  setObjectName(QStringLiteral("FormMain"));
  // The title below reads this version back, and the update check later compares the service's
  // answer with it.
  appData_->setVersion(kProgramVersion);
  setWindowTitle(QStringLiteral(" Quillmark - ") + fromStd(appData_->version()));
  setWindowIcon(AppIcons::application());
  network_ = new QNetworkAccessManager(this);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(createTopBar());
  cards_ = new QStackedWidget(central);
  startPage_ = createStartPage();
  cards_->addWidget(startPage_);
  workspace_ = new FormProject(*appData_, cards_);
  cards_->addWidget(workspace_);
  cards_->setCurrentWidget(startPage_);
  layout->addWidget(cards_, 1);
  setCentralWidget(central);
  // Stays off until loadSettings() has found a remembered folder that still exists. The button is
  // made in createStartPage(), so this cannot move above that call.
  reopenLastProject_->setEnabled(false);
}

// Defined here, where AppData is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
FormMain::~FormMain() = default;

QWidget* FormMain::createTopBar() {
  auto* bar = new QWidget(this);
  auto* site = linkLabel(QString::fromUtf8(kWebsiteUrl), QString::fromUtf8(kWebsiteUrl), bar);
  site->setProperty("helpKeyword", QStringLiteral("website"));
  connect(site, &QLabel::linkActivated, this, &FormMain::openLink);
  checkForUpdates_ = new QPushButton(QStringLiteral("Check for updates"), bar);
  // With an empty base address there is nothing to ask, so the button is off and its tooltip tells
  // why. checkForUpdates() returns early for an empty base as well.
  checkForUpdates_->setEnabled(*kUpdateUrlBase != '\0');
  if (!checkForUpdates_->isEnabled()) checkForUpdates_->setToolTip(QStringLiteral("No update service is set up in this build"));
  checkForUpdates_->setProperty("helpKeyword", QStringLiteral("updates"));
  setup_ = new QPushButton(QStringLiteral("Setup"), bar);
  // openHelp() looks for this property and uses its value as the topic in the help page.
  setup_->setProperty("helpKeyword", QStringLiteral("setup"));
  connect(checkForUpdates_, &QPushButton::clicked, this, [this] { checkForUpdates(QString::fromUtf8(kUpdateUrlBase)); });
  connect(setup_, &QPushButton::clicked, this, &FormMain::showSetup);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(site);
  layout->addStretch();
  layout->addWidget(checkForUpdates_);
  layout->addWidget(setup_);
  return bar;
}

QWidget* FormMain::createStartPage() {
  // Made without a parent; the card panel becomes its parent, and so its owner, when the
  // constructor adds the page.
  auto* page = new QWidget;
  auto* projectGroup = new QGroupBox(QStringLiteral(" Project "), page);
  createProject_ = new QPushButton(QStringLiteral("Create Project"), projectGroup);
  openProject_ = new QPushButton(QStringLiteral("Open Project"), projectGroup);
  reopenLastProject_ = new QPushButton(QStringLiteral("Reopen last Project"), projectGroup);
  for (auto* button : {createProject_, openProject_, reopenLastProject_}) button->setProperty("helpKeyword", QStringLiteral("project"));
  connect(createProject_, &QPushButton::clicked, this, &FormMain::chooseAndCreateProject);
  connect(openProject_, &QPushButton::clicked, this, &FormMain::chooseAndOpenProject);
  // The folder is read from the settings at the click, not when the button is made, so it follows
  // later changes.
  connect(reopenLastProject_, &QPushButton::clicked, this,
          [this] { openProject(fromStd(appData_->config().lastOpenedProjectDir)); });
  auto* buttons = new QVBoxLayout(projectGroup);
  buttons->addWidget(createProject_);
  buttons->addWidget(openProject_);
  buttons->addWidget(reopenLastProject_);

  auto* startGroup = new QGroupBox(QStringLiteral("Start "), page);
  auto* download = linkLabel(QString::fromUtf8(kDbDownloadUrl), QStringLiteral("Download"), startGroup);
  connect(download, &QLabel::linkActivated, this, &FormMain::openLink);
  auto* downloadLine = new QHBoxLayout;
  downloadLine->addWidget(download);
  downloadLine->addWidget(new QLabel(QStringLiteral("and install MySQL"), startGroup));
  downloadLine->addStretch();
  auto* steps = new QVBoxLayout(startGroup);
  steps->addLayout(downloadLine);
  steps->addWidget(wrappedLabel(QStringLiteral("Click button [Setup] and set MySQL connection data"), startGroup));
  steps->addWidget(wrappedLabel(
      QStringLiteral("Create a Project - click buttom [Create Project] and select the root folder of the project"), startGroup));
  steps->addWidget(wrappedLabel(QStringLiteral("Open project and click button [Import] to create  a snapshot "), startGroup));

  auto* row = new QHBoxLayout;
  row->addWidget(projectGroup);
  row->addWidget(startGroup, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(row);
  layout->addStretch();
  return page;
}

bool FormMain::isWorkspaceShown() const { return cards_->currentWidget() == workspace_; }

void FormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can get several show events; the flag lets only the first one start the timer. It
  // also tells changeEvent() that the first load has been arranged.
  if (!settingsTimerStarted_ && !isWorkspaceShown()) {
    settingsTimerStarted_ = true;
    QTimer::singleShot(kSettingsDelayMs, this, &FormMain::loadSettings);
  }
}

void FormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Coming back to the start page, the last project may have appeared or gone.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && settingsTimerStarted_ && !projectOpened_)
    QTimer::singleShot(kSettingsDelayMs, this, &FormMain::loadSettings);
}

// Can run many times before a project is open, as each activation of the window may ask for it.
// Every run reads the file again and checks the remembered folder anew.
void FormMain::loadSettings() {
  // A timer started before the project was opened can still fire afterwards; returning here keeps
  // the file from being read over the settings in use.
  if (projectOpened_) return;
  appData_->config().load();
  const QString last = fromStd(appData_->config().lastOpenedProjectDir);
  reopenLastProject_->setEnabled(!last.isEmpty() && QFileInfo(last).isDir());
  emit settingsLoaded();
  if (!startProject_.isEmpty()) {
    // Copied and cleared before opening, because openProject() may show a message box, whose event
    // loop can let another loadSettings() run. With the name already cleared, that run does not
    // open the folder a second time.
    const QString dir = startProject_;
    startProject_.clear();
    if (project::AppProject::isProjectDir(project::canonicalProjectDir(dir.toStdString())))
      openProject(dir);
    else
      FormShowMessage::showModal(this, QStringLiteral("Not a project directory"), dir);
  }
}

void FormMain::setProjectButtonsEnabled(bool enabled) {
  createProject_->setEnabled(enabled);
  openProject_->setEnabled(enabled);
  reopenLastProject_->setEnabled(enabled);
}

// Runs the checks in order and leaves at the first one that fails, with the start page still
// showing. The project buttons are off meanwhile, so a second opening cannot be started from them;
// after a success they stay off, behind the workspace.
bool FormMain::openProject(const QString& dir) {
  setProjectButtonsEnabled(false);
  // Shared ending of the failed paths. Create and Open come back on unconditionally, but Reopen
  // only when the remembered folder exists.
  auto failed = [this] {
    setProjectButtonsEnabled(true);
    const QString last = fromStd(appData_->config().lastOpenedProjectDir);
    reopenLastProject_->setEnabled(!last.isEmpty() && QFileInfo(last).isDir());
    return false;
  };
  auto& project = appData_->project();
  project.setDir(dir.toStdString());
  if (!QFileInfo(fromStd(project.dir())).isDir()) {
    FormShowMessage::showModal(this, QStringLiteral("Project directory not found"), fromStd(project.dir()));
    return failed();
  }
  // A project whose files cannot be read is not opened, so no later save can overwrite what
  // they hold.
  const std::string message = project.load();
  if (!message.empty()) {
    FormShowMessage::showModal(this, fromStd(message));
    return failed();
  }
  // Connecting comes before the folder is remembered, so a project whose database cannot be
  // reached does not replace the last one that could.
  if (!appData_->dataBase().connect()) {
    FormShowMessage::showModal(this, QStringLiteral("Can't connect to server"), fromStd(appData_->dataBase().lastConnectError()));
    return failed();
  }
  appData_->config().lastOpenedProjectDir = project.dir();
  // A failed save is reported but does not stop the opening; what may be lost is the remembered
  // folder at the next start.
  try {
    appData_->config().save();
  } catch (const std::exception& e) {
    FormShowMessage::showModal(this, QStringLiteral("Can't save the settings"), QString::fromUtf8(e.what()));
  }
  // By now this folder is the remembered one, so if the workspace refuses the project, failed()
  // can offer this same folder under Reopen.
  if (!workspace_->setProject()) return failed();
  projectOpened_ = true;
  // The workspace has been given the project before its card is shown, and the last tab is
  // restored after that.
  cards_->setCurrentWidget(workspace_);
  workspace_->restoreLastTab();
  return true;
}

// Checks first and writes later: an existing ".code", a declined question, a folder that is not
// writable or a failed connection each end it before any project file is written.
bool FormMain::createProject(const QString& dir) {
  if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral(".code")))) {
    FormShowMessage::showModal(this, QStringLiteral("Selected dir is already a project root, remove '.code' to start again"));
    return false;
  }
  if (!FormConfirm::showModal(this, QStringLiteral("Create project?"),
                              QStringLiteral("Create project with root dir \"") + dir + QStringLiteral("\"")))
    return false;
  auto& project = appData_->project();
  project.setDir(dir.toStdString());
  // access() also fails for a folder that does not exist, so that case gets the same message.
  if (::access(project.dir().c_str(), W_OK) != 0) {
    FormShowMessage::showModal(this, QStringLiteral("Selected dir is readonly"));
    return false;
  }
  if (!appData_->dataBase().connect()) {
    FormShowMessage::showModal(this, QStringLiteral("Can't connect to server"), fromStd(appData_->dataBase().lastConnectError()));
    return false;
  }
  // Holds the first failure; each later step runs only while it is empty. If
  // loadValidationConfig() returns "x", both saves after it are skipped and "x" is shown. An
  // exception ends up in the same variable.
  std::string message;
  try {
    // The storage directory is made before the files are saved; one that already exists is not an
    // error.
    std::filesystem::create_directories(project.getStorageDir());
    message = project.saveProject();
    if (message.empty()) message = project.loadValidationConfig();
    if (message.empty()) message = project.saveValidationConfig();
    if (message.empty()) message = project.saveStructure();
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (!message.empty()) {
    FormShowMessage::showModal(this, QStringLiteral("Can't create the project"), fromStd(message));
    return false;
  }
  // Goes through the normal opening, so a new project is loaded from what was just written and
  // passes the same checks as an old one.
  return openProject(fromStd(project.dir()));
}

void FormMain::chooseAndCreateProject() {
  FormSelectDir dialog(this);
  dialog.setSelectedDirName(QDir::homePath(), true);
  if (dialog.exec() != QDialog::Accepted) return;
  createProject(dialog.selectedDirName());
}

void FormMain::chooseAndOpenProject() {
  FormSelectDir dialog(this);
  const QString last = fromStd(appData_->config().lastOpenedProjectDir);
  // An empty or vanished last folder is not a directory, so the dialog then starts in the home
  // folder.
  dialog.setSelectedDirName(QFileInfo(last).isDir() ? last : QDir::homePath(), false);
  if (dialog.exec() != QDialog::Accepted) return;
  if (project::AppProject::isProjectDir(dialog.selectedDirName().toStdString())) openProject(dialog.selectedDirName());
}

void FormMain::showSetup() {
  FormEditSetup dialog(appData_->config(), this);
  dialog.showModal();
}

// A 200 with the body " 1.2\n" gives "1.2"; trimming matters because the caller compares the text
// exactly. A 404 with "Not Found" gives "HTTP 404 - Not Found", and its body is not used.
QString FormMain::updateAnswer(int httpStatus, const QString& statusText, const QString& body) {
  if (httpStatus == 200) return body.trimmed();
  return QStringLiteral("HTTP ") + QString::number(httpStatus) + QStringLiteral(" - ") + statusText;
}

void FormMain::checkForUpdates(const QString& baseUrl) {
  if (baseUrl.isEmpty()) return;
  QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/get_version")));
  request.setTransferTimeout(kUpdateTimeoutMs);
  // The earlier state is put back afterwards instead of plain true, so a call with another base
  // does not switch on a button that was off for want of an address.
  const bool wasEnabled = checkForUpdates_->isEnabled();
  checkForUpdates_->setEnabled(false);
  QNetworkReply* reply = network_->post(request, QByteArray());
  connect(reply, &QNetworkReply::finished, this, [this, reply, wasEnabled] {
    // The reply must not be deleted directly inside its own finished signal. Deletion waits for
    // the event loop, so status and body can still be read below.
    reply->deleteLater();
    checkForUpdates_->setEnabled(wasEnabled);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP response arrived, for instance a refused connection or a
    // timeout. An HTTP error such as 404 has a status and goes on to updateAnswer().
    if (!status.isValid()) {
      FormShowMessage::showModal(this, QStringLiteral("Can't reach the update service"), reply->errorString());
      emit updateChecked();
      return;
    }
    const QString answer = updateAnswer(status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                        QString::fromUtf8(reply->readAll()));
    FormShowMessage::showModal(this, answer != fromStd(appData_->version())
                                         ? QStringLiteral("New version available (") + answer + QStringLiteral(")")
                                         : QStringLiteral("No update available"));
    emit updateChecked();
  });
}

void FormMain::openLink(const QString& url) {
  if (!QDesktopServices::openUrl(QUrl(url)))
    FormShowMessage::showModal(this, QStringLiteral("Kon de link niet openen: ") + url);
}

void FormMain::openHelp(const QWidget* control) {
  QString keyword;
  // Walks from the control up through its parents until one names a topic, so the nearest wins.
  // With the focus on the Setup button the address ends in "#setup"; a null control or no topic at
  // all opens the page without a fragment.
  for (const QWidget* w = control; w && keyword.isEmpty(); w = w->parentWidget())
    keyword = w->property("helpKeyword").toString();
  QString url = QString::fromUtf8(kHelpUrl);
  if (!keyword.isEmpty()) url += QLatin1Char('#') + keyword;
  if (!QDesktopServices::openUrl(QUrl(url)))
    FormShowMessage::showModal(this, QStringLiteral("Can't open the webbrowser for help"));
}

void FormMain::keyReleaseEvent(QKeyEvent* event) {
  // Key events that a focused child does not accept travel up to the window, so F1 works from most
  // controls. It ends here and is not passed to the base class.
  if (event->key() == Qt::Key_F1) {
    openHelp(QApplication::focusWidget());
    return;
  }
  QMainWindow::keyReleaseEvent(event);
}

void FormMain::closeEvent(QCloseEvent* event) {
  guiSettings().setValue(kGeometryKey, saveGeometry());
  // The tab is saved only while the workspace is showing; on the start page there is no open
  // project it could belong to.
  if (isWorkspaceShown()) workspace_->saveLastTab();
  QMainWindow::closeEvent(event);
}

}  // namespace qm::gui
