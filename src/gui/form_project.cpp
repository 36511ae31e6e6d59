/*
 * Builds the project workspace and keeps its tabs in step with the state of the snapshot. The
 * container behind codeData_ is shared by the loader, which fills it, and the data browser, which
 * shows it. setProject() is the central path: it reads the project's files, checks the database,
 * loads the starting tables, then resets the browser and renders the summary. An import that began
 * writing leads back to setProject(), while changed options refresh just the summary and the
 * label. hasValidSnapshot_ carries the outcome between these steps, so it must be settled before
 * the browser and the summary are refreshed.
 */
#include "gui/form_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "browse/browser_tables.h"
#include "gui/data_browser_widget.h"
#include "gui/form_code_data_loader.h"
#include "gui/form_edit_project.h"
#include "gui/form_confirm.h"
#include "gui/form_php_code_import_main.h"
#include "gui/form_show_message.h"
#include "gui/gui_settings.h"
#include "gui/mem_table_model.h"
#include "gui/summary_page.h"
#include "import/import_project.h"
#include "import/summary_data.h"
#include "project/app_data.h"
#include "qm_version.h"
#include "store/code_db_data.h"

namespace qm::gui {

namespace {

// The importable extensions come first and the documentation ones are appended, so both kinds end
// up in one list. setProject() calls this after project.load() has succeeded, so that the values
// are those just read.
store::SnapshotProjectInfo snapshotProjectInfo(project::AppProject& project) {
  store::SnapshotProjectInfo info;
  info.dataBaseName = project.getDataBaseName();
  info.fileExtensions = import::importExtensions(project.phpExtensions);
  for (const auto& ext : project::AppProject::getDocFileExtensions()) info.fileExtensions.push_back(ext);
  info.programVersion = kProgramVersion;
  return info;
}

// The page is created without a parent; addTab() hands it to the tab widget, which then deletes
// it.
QWidget* placeholder(const QString& text) {
  auto* page = new QWidget;
  auto* label = new QLabel(text, page);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  (new QVBoxLayout(page))->addWidget(label);
  return page;
}

}  // namespace

// The container starts with empty project info, because no project has been read yet; setProject()
// supplies the real values. It has to exist before the loader and the browser, which are both
// constructed with a reference to it.
FormProject::FormProject(project::AppData& appData, QWidget* parent)
    : QWidget(parent),
      appData_(appData),
      codeData_(std::make_unique<store::CodeDbData>(appData.dataBase(), store::SnapshotProjectInfo{})) {
  setObjectName(QStringLiteral("FormProject"));
  projectLabel_ = new QLabel(this);
  QFont bold = projectLabel_->font();
  bold.setBold(true);
  projectLabel_->setFont(bold);
  projectOptions_ = new QPushButton(QStringLiteral("Project Options"), this);
  createSnapshot_ = new QPushButton(QStringLiteral("Create Snapshot"), this);
  updateSnapshot_ = new QPushButton(QStringLiteral("Update Snapshot"), this);
  validateSnapshot_ = new QPushButton(QStringLiteral("Validate Snapshot"), this);
  validateSnapshot_->setEnabled(false);
  validateSnapshot_->setToolTip(QStringLiteral("Validation is not available in this version"));
  connect(projectOptions_, &QPushButton::clicked, this, &FormProject::editProjectOptions);
  connect(createSnapshot_, &QPushButton::clicked, this, [this] { importSnapshot(false); });
  connect(updateSnapshot_, &QPushButton::clicked, this, [this] { importSnapshot(true); });

  auto* header = new QHBoxLayout;
  header->addWidget(projectLabel_, 1);
  header->addWidget(projectOptions_);
  header->addWidget(createSnapshot_);
  header->addWidget(updateSnapshot_);
  header->addWidget(validateSnapshot_);

  loader_ = new FormCodeDataLoader(*codeData_, this);
  tabs_ = new QTabWidget(this);
  summary_ = new QTextBrowser;
  // Links in the summary open in the system's browser instead of replacing the page shown here.
  summary_->setOpenExternalLinks(true);
  dataTab_ = new QWidget;
  (new QVBoxLayout(dataTab_))->setContentsMargins(0, 0, 0, 0);
  dataBrowser_ = new DataBrowserWidget(*codeData_, appData_, dataTab_);
  // The browser asks, tells and loads through the application's own windows.
  dataBrowser_->confirm = [this](const QString& question, const QString& text) {
    return FormConfirm::showModal(this, question, text);
  };
  dataBrowser_->showMessage = [this](const QString& msg, const QString& text) { FormShowMessage::showModal(this, msg, text); };
  // This hook returns nothing to the browser, so a failed load is reported here. setProject()
  // calls loadTables() directly and shows its own message.
  dataBrowser_->loadTables = [this](const std::vector<std::string>& names) {
    if (!loadTables(names))
      FormShowMessage::showModal(this, QStringLiteral("Can't load the snapshot data"), loader_->errorText());
  };
  dataTab_->layout()->addWidget(dataBrowser_);
  // The tabs must be added in the order of the Tab enum, because its values are used as tab
  // indexes: DataTab is 1 and has to be the second page added.
  tabs_->addTab(summary_, QStringLiteral("Summary"));
  tabs_->addTab(dataTab_, QStringLiteral("Data"));
  tabs_->addTab(placeholder(QStringLiteral("Project node structure")), QStringLiteral("Project node structure"));
  tabs_->addTab(placeholder(QStringLiteral("Node Structure Config")), QStringLiteral("Node Structure Config"));
  tabs_->addTab(placeholder(QStringLiteral("Code Rules")), QStringLiteral("Code Rules"));
  tabs_->addTab(placeholder(QStringLiteral("Validation Result")), QStringLiteral("Validation Result"));
  // The validation, code rule and node structure screens are not part of this version.
  for (int tab : {NodeStructureTab, NodeStructureConfigTab, CodeRulesTab, ValidationResultTab})
    tabs_->setTabEnabled(tab, false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(tabs_, 1);

}

FormProject::~FormProject() {
  // The browser's models and the loader read the container, which goes with this object's
  // members, before the child widgets would be deleted.
  delete dataBrowser_;
  delete loader_;
}

// The snapshot tabs are hidden and the flag is cleared first, so that the early return for
// unreadable project files leaves no Data tab from the previous project. That return also skips
// projectShown; a missing or broken snapshot does not, since the project itself can still be
// shown.
bool FormProject::setProject() {
  tabs_->setTabVisible(ValidationResultTab, false);
  tabs_->setTabVisible(NodeStructureTab, false);
  tabs_->setTabVisible(DataTab, false);
  auto& project = appData_.project();
  projectLabel_->setText(QStringLiteral("Project: ") + QString::fromStdString(project.getName()));
  validateSnapshot_->setEnabled(false);
  hasValidSnapshot_ = false;
  const std::string message = project.load();
  if (!message.empty()) {
    FormShowMessage::showModal(this, QString::fromStdString(message));
    return false;
  }
  // Rows of the previously shown project are dropped before the container is pointed at the new
  // one.
  codeData_->clear();
  codeData_->setProject(snapshotProjectInfo(project));
  // An exception here leaves hasValidSnapshot_ false, so after the message the project is shown as
  // one without a snapshot.
  try {
    hasValidSnapshot_ = codeData_->hasValidDatabase();
  } catch (const std::exception& e) {
    FormShowMessage::showModal(this, QStringLiteral("Can't read the snapshot"), QString::fromUtf8(e.what()));
  }
  if (hasValidSnapshot_) {
    // Both conditions are needed: the load can succeed while the container is still not valid. In
    // that case the loader may have no error text, and the message falls back to the missing
    // table.
    if (loadTables({"DataSetNode", "DataSetFile", "DataSetSummary"}) && codeData_->isValid) {
      tabs_->setTabVisible(NodeStructureTab, true);
      tabs_->setTabVisible(DataTab, true);
    } else {
      // Taking the flag back and clearing the container keeps a partial load from being shown:
      // resetDataBrowser() then does nothing and the summary is rendered for a project without a
      // snapshot.
      hasValidSnapshot_ = false;
      codeData_->clear();
      FormShowMessage::showModal(this, QStringLiteral("Can't load the snapshot data"),
                                 loader_->errorText().isEmpty() ? QStringLiteral("A table of the snapshot is missing")
                                                                : loader_->errorText());
    }
  }
  resetDataBrowser();
  updateSummary();
  tabs_->setCurrentIndex(SummaryTab);
  emit projectShown(hasValidSnapshot_);
  return true;
}

// The loader's window runs an event loop while its worker writes, so paint and model requests
// could reach the grids in the middle of a load. Freezing the models and disabling the browser's
// updates closes both ways in. Tables for which the browser has no model are skipped.
bool FormProject::loadTables(const std::vector<std::string>& dataSetNames) {
  // While the loader's worker fills the tables, the browser's grids neither read nor paint
  // them; they read them again once it is done.
  std::vector<MemTableModel*> frozen;
  for (const auto& table : browse::browserTables()) {
    if (MemTableModel* model = dataBrowser_->model(QString::fromStdString(table.item))) {
      model->freeze();
      frozen.push_back(model);
    }
  }
  dataBrowser_->setUpdatesEnabled(false);
  const bool loaded = loader_->showModal(dataSetNames) == QDialog::Accepted;
  dataBrowser_->setUpdatesEnabled(true);
  // Thawing has to wait until showModal() has returned. It resets each model, so the views pick up
  // the new rows whether the load succeeded or not.
  for (MemTableModel* model : frozen) model->thaw();
  return loaded;
}

// The stored index may belong to a tab that is now hidden or disabled. A stored 1 (Data) is
// ignored when the project has no valid snapshot, and the current tab stays. setProject() selects
// the summary, so a call made before it would have no lasting effect.
void FormProject::restoreLastTab() {
  const int tab = guiSettings().value(kLastTabKey, SummaryTab).toInt();
  if (tab >= 0 && tab < tabs_->count() && tabs_->isTabVisible(tab) && tabs_->isTabEnabled(tab))
    tabs_->setCurrentIndex(tab);
}

// The plain index is stored, so reordering the Tab enum changes what an already saved value
// selects.
void FormProject::saveLastTab() const { guiSettings().setValue(kLastTabKey, tabs_->currentIndex()); }

void FormProject::resetDataBrowser() {
  if (hasValidSnapshot_) dataBrowser_->resetControls();
}

// The page is built from the database, not from the container in memory. A failure to read it
// replaces the page with the error instead of opening a dialog; the error text is escaped because
// it is inserted into HTML.
void FormProject::updateSummary() {
  QString html;
  try {
    html = summaryPageHtml(appData_.dataBase(), appData_.project().getDataBaseName(), hasValidSnapshot_, font(),
                           summary_->palette());
  } catch (const std::exception& e) {
    html = QStringLiteral("<p>Can't read the summary: %1</p>").arg(QString::fromUtf8(e.what()).toHtmlEscaped());
  }
  summary_->setHtml(html);
}

// The window lives on the stack, so importWindow_ is valid only while showModal() runs and is
// reset before the window is destroyed.
void FormProject::importSnapshot(bool isUpdate) {
  FormPHPCodeImportMain window(appData_, this);
  importWindow_ = &window;
  window.showModal(isUpdate);
  importWindow_ = nullptr;
  // Every run that started changed the snapshot, also one that was stopped or failed.
  if (window.runStarted()) {
    // setProject() returns before its own clear when the project's files cannot be read, so the
    // outdated rows are dropped here first.
    codeData_->clear();
    setProject();
  }
}

void FormProject::editProjectOptions() {
  FormEditProject dialog(appData_.project(), this);
  if (dialog.showModal(false) != QDialog::Accepted) return;
  if (hasValidSnapshot_) {
    try {
      import::updateSummaryData(appData_.dataBase(), true);
      // The rows in memory predate the update just written to the database, so the table is marked
      // as not loaded before it is read again.
      auto& summary = codeData_->dataSetSummary();
      summary.isLoaded = false;
      codeData_->loadWholeTable(summary);
    } catch (const std::exception& e) {
      FormShowMessage::showModal(this, QStringLiteral("Can't update the summary"), QString::fromUtf8(e.what()));
    }
  }
  // The name may have been edited. Only the label and the summary are renewed, which leaves the
  // current tab and the loaded tables as they are.
  projectLabel_->setText(QStringLiteral("Project: ") + QString::fromStdString(appData_.project().getName()));
  updateSummary();
}

}  // namespace qm::gui
