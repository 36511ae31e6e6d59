/*
 * Edits the options of one project in a modal dialog. fill() copies the project's values into the
 * fields, edits set changed_, and saveProject() normalises the fields, writes them into the
 * project and has it save itself. Two flags steer this: changed_ enables Save and makes reject()
 * ask before closing, and filling_ keeps the dialog's own writes to the fields from counting as
 * edits.
 */
#include "gui/form_edit_project.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/form_confirm.h"
#include "gui/form_show_message.h"
#include "gui/gui_metrics.h"
#include "project/app_project.h"

namespace qm::gui {

namespace {

// Creates the captioned group and hands the memo inside it back through the reference parameter.
// Tab leaves the memo instead of inserting a tab character into a line.
QGroupBox* memoGroup(const QString& caption, const QString& note, QPlainTextEdit*& memo, QWidget* parent) {
  auto* group = new QGroupBox(caption, parent);
  memo = new QPlainTextEdit(group);
  memo->setTabChangesFocus(true);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(memo);
  layout->addWidget(new QLabel(note, group));
  return group;
}

QSpinBox* limitField(QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  // The spin box clamps what fill() puts in: a stored 2000 shows as 1000, and a 20 as 50.
  spin->setRange(50, 1000);
  return spin;
}

// Strips blanks and line ends only around the whole text; the lines inside keep theirs until
// saving.
QString trimmedLines(const std::string& text) {
  return QString::fromStdString(text).trimmed();
}

}  // namespace

FormEditProject::FormEditProject(project::AppProject& project, QWidget* parent)
    : QDialog(parent), project_(project) {
  setWindowTitle(QStringLiteral("Project Options"));
  setObjectName(QStringLiteral("FormEditProject"));
  auto* vendor = memoGroup(QStringLiteral(" Vendor directories "), QStringLiteral("One directory per line"),
                           vendorDirs_, this);
  auto* extensions = memoGroup(QStringLiteral("PHP file extensions other than '.php' "),
                               QStringLiteral("One file extension per line"), phpExtensions_, this);
  auto* limits = new QGroupBox(QStringLiteral("Limits "), this);
  maxTokenizerTime_ = limitField(limits);
  maxFileSize_ = limitField(limits);
  auto* form = new QFormLayout(limits);
  form->addRow(QStringLiteral("Max. parsing time in ms"), maxTokenizerTime_);
  form->addRow(QStringLiteral("Max. file size in kB"), maxFileSize_);

  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  save_ = new QPushButton(QStringLiteral("Save"), this);
  cancel_->setAutoDefault(false);
  // With neither button automatic, Enter in a spin box does not close or save the dialog.
  save_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &FormEditProject::reject);
  connect(save_, &QPushButton::clicked, this, &FormEditProject::saveProject);
  auto* saveShortcut = new QShortcut(QKeySequence::Save, this);
  connect(saveShortcut, &QShortcut::activated, this, [this] {
    // The shortcut bypasses the button, so it needs its own check to match the disabled Save.
    if (changed_) saveProject();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);

  auto markChanged = [this] {
    if (!filling_) setChanged(true);
  };
  connect(vendorDirs_, &QPlainTextEdit::textChanged, this, markChanged);
  connect(phpExtensions_, &QPlainTextEdit::textChanged, this, markChanged);
  connect(maxTokenizerTime_, &QSpinBox::valueChanged, this, markChanged);
  connect(maxFileSize_, &QSpinBox::valueChanged, this, markChanged);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(vendor, 2);
  layout->addWidget(extensions, 1);
  layout->addWidget(limits);
  layout->addLayout(buttons);
  resize(dpiScaled(this, 480), dpiScaled(this, 520));
}

// A new project starts with empty memos, but its limits still come from the project object.
// setChanged(false) comes last, so Save stays disabled until the user edits something.
void FormEditProject::fill(bool isNewProject) {
  filling_ = true;
  vendorDirs_->setPlainText(isNewProject ? QString() : trimmedLines(project_.vendorDirs));
  phpExtensions_->setPlainText(isNewProject ? QString() : trimmedLines(project_.phpExtensions));
  maxTokenizerTime_->setValue(project_.maxTokenizerTime);
  maxFileSize_->setValue(project_.maxFileSize);
  filling_ = false;
  setChanged(false);
  vendorDirs_->setFocus();
}

int FormEditProject::showModal(bool isNewProject) {
  fill(isNewProject);
  return exec();
}

void FormEditProject::setChanged(bool changed) {
  changed_ = changed;
  save_->setEnabled(changed);
}

// Works line by line and strips slashes of both kinds at the ends only; those in the middle stay.
// For " /lib/vendor/ " trimming leaves 12 characters, begin moves to 1 and end to 11, and
// "lib/vendor" is stored as "/lib/vendor". A line of nothing but slashes ends up empty and is
// dropped.
QStringList FormEditProject::cleanVendorDirs(const QString& text) {
  QStringList result;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    int begin = 0;
    int end = line.size();
    auto isSlash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    while (begin < end && isSlash(line[begin])) ++begin;
    while (end > begin && isSlash(line[end - 1])) --end;
    line = line.mid(begin, end - begin);
    if (!line.isEmpty()) result << QLatin1Char('/') + line;
  }
  return result;
}

// Cancel, Escape and closing the window all end here. Answering "No" leaves the dialog open with
// its edits.
void FormEditProject::reject() {
  if (changed_ && !FormConfirm::showModal(this, QStringLiteral("Data changed, close without saving?"))) return;
  QDialog::reject();
}

void FormEditProject::saveProject() {
  const QStringList vendor = cleanVendorDirs(vendorDirs_->toPlainText());
  // The cleaned list is shown in the memo, so the user sees what is stored if the dialog stays
  // open after a failed save.
  filling_ = true;
  vendorDirs_->setPlainText(vendor.join(QLatin1Char('\n')));
  filling_ = false;
  // Derived from the list: the flag is set exactly when at least one directory is left after
  // cleaning.
  project_.useVendorSubdir = !vendor.isEmpty();
  project_.vendorDirs = vendor.join(QStringLiteral("\r\n")).toStdString();
  QStringList extensions = phpExtensions_->toPlainText().split(QLatin1Char('\n'));
  for (auto& line : extensions) line = line.trimmed();
  // An empty QString equals a null one, so this removes all lines that trimming left blank.
  extensions.removeAll(QString());
  project_.phpExtensions = extensions.join(QStringLiteral("\r\n")).toStdString();
  project_.maxTokenizerTime = maxTokenizerTime_->value();
  project_.maxFileSize = maxFileSize_->value();
  const std::string message = project_.saveProject();
  // A message means failure: the dialog stays open and changed_ stays set, so the user can try
  // again or is asked before closing.
  if (!message.empty()) {
    FormShowMessage::showModal(this, QString::fromStdString(message));
    return;
  }
  changed_ = false;
  accept();
}

}  // namespace qm::gui
