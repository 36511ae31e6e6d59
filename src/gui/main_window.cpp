/*
 * Builds the main window's frame: a title with the program version and a stack of pages as the
 * central widget. The constructor adds the start page first, which makes it the current one.
 */
#include "gui/main_window.h"

#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "qm_version.h"

namespace qm::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral(" Quillmark - ") + QString::fromUtf8(kProgramVersion));
  cards_ = new QStackedWidget(this);
  cards_->addWidget(createStartPage());
  setCentralWidget(cards_);
}

// Also assigns the button members, so they are null until this has run. The reopen button starts
// disabled and is reachable through reopenLastProjectButton(). The caller takes over the page,
// here by adding it to the stack.
QWidget* MainWindow::createStartPage() {
  auto* page = new QWidget;
  auto* projectGroup = new QGroupBox(QStringLiteral(" Project "), page);
  createProject_ = new QPushButton(QStringLiteral("Create Project"), projectGroup);
  openProject_ = new QPushButton(QStringLiteral("Open Project"), projectGroup);
  reopenLastProject_ = new QPushButton(QStringLiteral("Reopen last Project"), projectGroup);
  reopenLastProject_->setEnabled(false);
  auto* buttons = new QVBoxLayout(projectGroup);
  buttons->addWidget(createProject_);
  buttons->addWidget(openProject_);
  buttons->addWidget(reopenLastProject_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(projectGroup);
  layout->addStretch();
  return page;
}

}  // namespace qm::gui
