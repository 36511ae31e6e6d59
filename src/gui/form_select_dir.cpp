/*
 * Lets the user walk the directory tree and choose a root, with the rules for a valid choice
 * depending on the mode. Row opening, "Dir Up" and setSelectedDirName() all go through showDir(),
 * which checks the directory, refills the list and stores the path in dir_. It ends in
 * updateState(), which derives the buttons and the project mark from dir_ and createProject_. Both
 * must therefore be set before updateState() runs.
 */
#include "gui/form_select_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/app_icons.h"
#include "gui/form_show_message.h"
#include "gui/gui_metrics.h"

namespace qm::gui {

namespace {
// Each row keeps its absolute path under this role, so opening it does not depend on joining the
// visible name to dir_.
constexpr int kFullNameRole = Qt::UserRole + 1;
}

FormSelectDir::FormSelectDir(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select the root directory of a PHP project"));
  setObjectName(QStringLiteral("FormSelectDir"));
  list_ = new QTableWidget(0, 1, this);
  list_->setHorizontalHeaderLabels({QStringLiteral("name")});
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab moves on to the next control instead of stepping through the cells.
  list_->setTabKeyNavigation(false);
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
  connect(list_, &QTableWidget::cellActivated, this, [this](int row, int) { openRow(row); });

  dirUp_ = new QPushButton(QStringLiteral("Dir Up"), this);
  // Without auto-default, pressing Enter in the list does not trigger one of the dialog's buttons.
  dirUp_->setAutoDefault(false);
  connect(dirUp_, &QPushButton::clicked, this, [this] {
    // Works on a copy of the path; when cdUp() fails, the shown directory stays.
    QDir up(dir_);
    if (up.cdUp()) showDir(up.absolutePath());
  });
  dirPanel_ = new QLabel(this);
  // The label must fill its background, or the palette colour set in updateState() would not be
  // visible.
  dirPanel_->setAutoFillBackground(true);
  dirPanel_->setMargin(dpiScaled(this, 6));
  dirPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  select_ = new QPushButton(QStringLiteral("Select"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  select_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(select_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(dirUp_);
  top->addWidget(dirPanel_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(select_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(dpiScaled(this, 560), dpiScaled(this, 480));
}

bool FormSelectDir::isDriveRoot(const QString& dir) { return QDir(dir).isRoot(); }

// The mode is stored first because showDir() reads it through updateState(). An empty name is
// tested separately since QDir would take it as the current directory. If the directory cannot be
// shown, its message appears and the root is tried instead.
void FormSelectDir::setSelectedDirName(const QString& dir, bool createProject) {
  createProject_ = createProject;
  setWindowTitle(createProject ? QStringLiteral("Create project - select the root directory")
                               : QStringLiteral("Open project - select an existing root directory"));
  if (!dir.isEmpty() && showDir(dir)) return;
  showDir(QDir::rootPath());
}

// The checks come before any change, so a failure leaves the list, dir_ and the buttons on the old
// directory. Listing a directory's content needs read permission and entering it needs execute
// permission, hence both tests.
bool FormSelectDir::showDir(const QString& dir) {
  QDir directory(dir);
  const QString path = directory.absolutePath();
  QFileInfo info(path);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
    FormShowMessage::showModal(this, isDriveRoot(path) ? QStringLiteral("Drive not accessible.")
                                                       : QStringLiteral("Directory not accessible."));
    return false;
  }
  const auto entries = directory.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                               QDir::Name | QDir::IgnoreCase);
  list_->setRowCount(0);
  const QIcon folder = AppIcons::folder();
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    // Hidden and system directories are requested above, but names starting with a dot or a dollar
    // sign are left out: "src" is listed, ".git" is not.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('$'))) continue;
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto* item = new QTableWidgetItem(folder, name);
    item->setData(kFullNameRole, entry.absoluteFilePath());
    list_->setItem(row, 0, item);
  }
  dir_ = path;
  if (list_->rowCount() > 0) list_->setCurrentCell(0, 0);
  updateState();
  return true;
}

void FormSelectDir::openRow(int row) {
  // toString() yields a separate string, so the path stays valid when showDir() removes the row it
  // came from.
  if (auto* item = list_->item(row, 0)) showDir(item->data(kFullNameRole).toString());
}

// An entry named ".code", file or directory, makes the shown directory a project root. Creating
// needs a directory that is neither a file system root nor a project; opening needs an existing
// project. So a plain "/work/shop" can be selected for creating only, and once it holds ".code"
// for opening only.
void FormSelectDir::updateState() {
  const bool root = isDriveRoot(dir_);
  const bool isProject = QFileInfo(QDir(dir_).filePath(QStringLiteral(".code"))).exists();
  dirUp_->setEnabled(!root);
  select_->setEnabled(createProject_ ? !root && !isProject : isProject);
  markedAsProject_ = isProject;
  dirPanel_->setText(QDir::toNativeSeparators(dir_));
  // Starting from the dialog's own palette removes the mark again when the user leaves a project
  // directory.
  QPalette palette = this->palette();
  if (isProject) {
    // A state mark, not a selection: the same colour on every palette, with dark text.
    palette.setColor(QPalette::Window, projectRootColor());
    palette.setColor(QPalette::WindowText, Qt::black);
  }
  dirPanel_->setPalette(palette);
}

}  // namespace qm::gui
