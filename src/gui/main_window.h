#pragma once

#include <QMainWindow>

class QPushButton;
class QStackedWidget;

namespace qm::gui {

// The program's one window: a top bar with the web site, the update check and the setup,
// over a card panel holding the start page and, once a project is open, its workspace.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  QPushButton* reopenLastProjectButton() const { return reopenLastProject_; }

 private:
  QWidget* createStartPage();

  QStackedWidget* cards_ = nullptr;
  QPushButton* createProject_ = nullptr;
  QPushButton* openProject_ = nullptr;
  QPushButton* reopenLastProject_ = nullptr;
};

}  // namespace qm::gui
